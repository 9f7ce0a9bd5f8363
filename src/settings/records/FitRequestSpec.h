#pragma once

struct TModbusRequestSpec;

// Makes function, data type and register count of a request fit together,
// as the gateway can run it: function 2 reads bits, function 16 writes the
// time in two registers, 32-bit types take whole register pairs, at most
// ten registers. A request that is not executed keeps its function and type.
void FitRequestSpec(TModbusRequestSpec* request);
