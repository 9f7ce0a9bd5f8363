/*
 * Caps a request's exchange size: a 2200-byte block gets 224, a 100-byte request keeps 100.
 */
#include "families/gwrs/LimitExchangeSize.h"

#include <algorithm>

namespace TGwrs {

void LimitExchangeSize(ModbusClientBase::TRequest* request)
{
    request->bytesPerRequest = uint32_t(std::min(request->size, MaxBytesPerExchange));
}

} // namespace TGwrs
