/*
 * Runs Modbus exchanges one at a time in a worker thread owned by the client. AddRequest queues a
 * request together with the address and framing in force at that moment and wakes the worker;
 * TakeNext removes it from the queue, WriteRequest sends one chunk, ReadResponse checks and stores
 * the answer, and FinishRequest reports the result code through Callback. queueMutex guards the
 * queue, the accepting flag and the running pointer. The frame functions work on current, which
 * must be set before they are called.
 */
#include "modbus/ModbusClientBase.h"

#include <QCoreApplication>
#include <QIODevice>
#include <QMetaObject>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "modbus/Crc.h"
#include "modbus/ModbusWorker.h"

namespace {

// The position of a text is its error code, so entries may not be reordered or removed: 25 is the
// port write error that WriteRequest returns, 26 to 32 are the codes of ParseResponse.
const char* const errorTexts[] = {
    QT_TRANSLATE_NOOP("ModbusClientBase", "Успешно"),
    QT_TRANSLATE_NOOP("ModbusClientBase", "Функция не поддерживается"),
    QT_TRANSLATE_NOOP("ModbusClientBase", "Неверный адрес данных"),
    QT_TRANSLATE_NOOP("ModbusClientBase", "Неверное значение данных"),
    QT_TRANSLATE_NOOP("ModbusClientBase", "Неисправимая ошибка прибора"),
    QT_TRANSLATE_NOOP("ModbusClientBase", "Не закончена обработка запроса"),
    QT_TRANSLATE_NOOP("ModbusClientBase", "Сервер (slave) занят"),
    QT_TRANSLATE_NOOP("ModbusClientBase", "Ошибка"),
    QT_TRANSLATE_NOOP("ModbusClientBase", "Ошибка: неверный тип блока или ошибка в данных"),
    QT_TRANSLATE_NOOP("ModbusClientBase", "Ошибка доступа, неверный пароль"),
    QT_TRANSLATE_NOOP("ModbusClientBase", "Шлюз: путь не доступен"),
    QT_TRANSLATE_NOOP("ModbusClientBase", "Шлюз: устройство не отвечает"),
    QT_TRANSLATE_NOOP("ModbusClientBase", "Ошибка"),
    QT_TRANSLATE_NOOP("ModbusClientBase", "Ошибка"),
    QT_TRANSLATE_NOOP("ModbusClientBase", "Ошибка"),
    QT_TRANSLATE_NOOP("ModbusClientBase", "Ошибка"),
    QT_TRANSLATE_NOOP("ModbusClientBase", "Ошибка"),
    QT_TRANSLATE_NOOP("ModbusClientBase", "Ошибка"),
    QT_TRANSLATE_NOOP("ModbusClientBase", "Ошибка"),
    QT_TRANSLATE_NOOP("ModbusClientBase", "Ошибка"),
    QT_TRANSLATE_NOOP("ModbusClientBase", "Ошибка TCP/IP-сокета"),
    QT_TRANSLATE_NOOP("ModbusClientBase", "Ошибка (TCP/IP-сокет): нет ответа"),
    QT_TRANSLATE_NOOP("ModbusClientBase", "Ошибка (TCP/IP-сокет): ошибка записи"),
    QT_TRANSLATE_NOOP("ModbusClientBase", "Таймаут подключения"),
    QT_TRANSLATE_NOOP("ModbusClientBase", "Ошибка при открытии COM-порта"),
    QT_TRANSLATE_NOOP("ModbusClientBase", "Ошибка записи данных в порт"),
    QT_TRANSLATE_NOOP("ModbusClientBase", "Ошибка Modbus: Ошибка приема кадра"),
    QT_TRANSLATE_NOOP("ModbusClientBase", "Ошибка Modbus: Неверный сетевой адрес в ответе"),
    QT_TRANSLATE_NOOP("ModbusClientBase", "Ошибка Modbus: Неверный номер функции в ответе"),
    QT_TRANSLATE_NOOP("ModbusClientBase", "Ошибка Modbus TCP/IP: Неверный номер транзакции"),
    QT_TRANSLATE_NOOP("ModbusClientBase", "Ошибка Modbus TCP/IP: Неверный ID протокола"),
    QT_TRANSLATE_NOOP("ModbusClientBase", "Ошибка Modbus TCP/IP: Неверная длина ответа"),
    QT_TRANSLATE_NOOP("ModbusClientBase", "Ошибка Modbus: Неверное содержимое ответа"),
    QT_TRANSLATE_NOOP("ModbusClientBase", "Ошибка чтения NTAG: Считыватель не найден"),
    QT_TRANSLATE_NOOP("ModbusClientBase", "Ошибка чтения NTAG: Не удаётся получить статус карты"),
    QT_TRANSLATE_NOOP("ModbusClientBase", "Ошибка чтения NTAG: Не удаётся установить соединение с картой"),
    QT_TRANSLATE_NOOP("ModbusClientBase", "Ошибка чтения NTAG: Карта не представлена"),
    QT_TRANSLATE_NOOP("ModbusClientBase", "Ошибка чтения NTAG: Карта не поддерживается"),
    QT_TRANSLATE_NOOP("ModbusClientBase", "Ошибка чтения NTAG: Ошибка записи данных в считыватель"),
    QT_TRANSLATE_NOOP("ModbusClientBase", "Ошибка чтения NTAG: Ошибка чтения данных из считывателя"),
    QT_TRANSLATE_NOOP("ModbusClientBase", "Ошибка чтения NTAG: Ошибка чтения UID"),
};

QStringList BuildErrorTextList()
{
    QStringList list;
    for (const char* text : errorTexts)
        list.append(QCoreApplication::translate("ModbusClientBase", text));
    return list;
}

// Modbus TCP transaction identifier of the last MBAP frame of the process.
std::atomic<uint16_t> transactionCounter{0};

} // namespace

// Written once before main runs and only read afterwards.
const QStringList ErrorTextList = BuildErrorTextList();

// ---------------------------------------------------------------- TRequest

ModbusClientBase::TRequest::TRequest(void* data, int size, uint8_t function, uint16_t startRegister,
                                     uint16_t registerCount, int attempts, uint64_t user1, uint64_t user2,
                                     uint8_t packetSize, QObject* extReceiver, const char* extSlot)
    : data(data),
      size(size != 0 ? size : packetSize),
      function(function),
      startRegister(startRegister),
      attempts(attempts),
      user1(user1),
      user2(user2),
      transactionId(0),
      packetSize(packetSize),
      bytesPerRequest(registerCount != 0 ? 2u * registerCount : uint32_t(this->size)),
      offset(0),
      chunk(0),
      extReceiver(extReceiver),
      extSlot(extSlot)
{
}

ModbusClientBase::TRequest::~TRequest() = default;

namespace {

// The sum is taken in 64 bits because it could wrap in 32: offset 0xFFFFFFFC plus length 8 would
// come out as 4 and seem to fit. A negative size is refused before the cast turns it into a huge
// one.
bool FitsBuffer(uint32_t offset, uint32_t length, int size)
{
    return size >= 0 && uint64_t(offset) + length <= uint64_t(size);
}

} // namespace

// Does nothing, and reports nothing, unless the length equals the bytes received and the range
// fits the buffer; StoreAnswer tests the same conditions first so that it can report a failure.
// Grouping starts at the chunk's first byte, so a transfer split at an offset that is not a
// multiple of four would pair the registers differently.
void ModbusClientBase::TRequest::CopyResponseToBuffer(uint32_t offset, uint32_t length)
{
    if (!FitsBuffer(offset, length, size) || data == nullptr || length != uint32_t(rxData.size()))
        return;
    auto* buffer = static_cast<uint8_t*>(data) + offset;
    const auto* wire = reinterpret_cast<const uint8_t*>(rxData.constData());
    uint32_t i = 0;
    // Each pair of registers (high register first on the wire) becomes one
    // native 32-bit value.
    for (; i + 4 <= length; i += 4) {
        // Wire bytes 12 34 56 78 give 0x12345678, stored as 78 56 34 12, the little-endian order
        // of the host.
        const uint32_t v = uint32_t(wire[i]) << 24 | uint32_t(wire[i + 1]) << 16 | uint32_t(wire[i + 2]) << 8
                           | uint32_t(wire[i + 3]);
        buffer[i] = uint8_t(v);
        buffer[i + 1] = uint8_t(v >> 8);
        buffer[i + 2] = uint8_t(v >> 16);
        buffer[i + 3] = uint8_t(v >> 24);
    }
    // A lone last register is stored as one native 16-bit value rather than dropped.
    if (i + 2 <= length) {
        buffer[i] = wire[i + 1];
        buffer[i + 1] = wire[i];
    }
}

// The inverse of CopyResponseToBuffer, with the same grouping by four and then two bytes. The
// result has the requested length in any case; without a buffer, or when the range does not fit
// it, it stays all zeros.
void ModbusClientBase::TRequest::CopyBufferToRequest(uint32_t offset, uint32_t length)
{
    txData.clear();
    txData.resize(int(length));
    txData.fill('\0');
    if (!FitsBuffer(offset, length, size) || data == nullptr)
        return;
    const auto* buffer = static_cast<const uint8_t*>(data) + offset;
    auto* wire = reinterpret_cast<uint8_t*>(txData.data());
    uint32_t i = 0;
    for (; i + 4 <= length; i += 4) {
        const uint32_t v = uint32_t(buffer[i]) | uint32_t(buffer[i + 1]) << 8 | uint32_t(buffer[i + 2]) << 16
                           | uint32_t(buffer[i + 3]) << 24;
        wire[i] = uint8_t(v >> 24);
        wire[i + 1] = uint8_t(v >> 16);
        wire[i + 2] = uint8_t(v >> 8);
        wire[i + 3] = uint8_t(v);
    }
    if (i + 2 <= length) {
        wire[i] = buffer[i + 1];
        wire[i + 1] = buffer[i];
    }
}

// The index wraps around the length of the answer: with two bytes received, index 5 gives byte 1.
// Zero is also what an empty answer gives, so the result code has to be checked first.
uint8_t ModbusClientBase::TRequest::ResponseByte(unsigned index)
{
    if (rxData.isEmpty())
        return 0;
    return uint8_t(rxData.at(int(index % unsigned(rxData.size()))));
}

// ---------------------------------------------------------------- client

ModbusClientBase::ModbusClientBase(uint16_t addressAndMode, QObject* parent)
    : QObject(parent),
      address(uint8_t(addressAndMode & 0xFF)),
      mbapMode(uint8_t(addressAndMode >> 8)),
      current(nullptr),
      result(0)
{
    // Queued signal delivery between threads needs the pointer type registered by name.
    qRegisterMetaType<ModbusClientBase::TRequest*>("ModbusClientBase::TRequest*");
    worker = new ModbusWorker(this);
    worker->moveToThread(&thread);
    // The worker lives in the thread, so it is deleted through that thread's finished signal and
    // not by the client directly.
    connect(&thread, &QThread::finished, worker, &QObject::deleteLater);
    // The queued connection makes processQueue run in the worker's thread, whichever thread calls
    // AddRequest.
    connect(this, &ModbusClientBase::requestAdded, worker, &ModbusWorker::processQueue, Qt::QueuedConnection);
    connect(&thread, &QThread::started, worker, &ModbusWorker::processQueue, Qt::QueuedConnection);
    thread.start(QThread::InheritPriority);
}

// The subclass part is already destroyed here, so an override of CloseTransport can no longer be
// reached. A subclass with something to close has to call Shutdown in its own destructor; this
// second call then returns early.
ModbusClientBase::~ModbusClientBase()
{
    Shutdown();
}

// Stops in a fixed order: refuse new requests, let the running one finish, close the transport in
// its own thread, then join the thread. Once the thread is joined, further calls have no effect.
void ModbusClientBase::Shutdown()
{
    {
        QMutexLocker lock(&queueMutex);
        // Requests still waiting are dropped without a Callback, so their owners must not wait for
        // one.
        accepting = false;
        queue.clear();
    }
    if (QThread::currentThread() == &thread) {
        // Called from inside the worker (a direct slot): a thread cannot join
        // itself. It ends after the current request; a later call from
        // another thread joins it.
        quitFromWorker = true;
        thread.quit();
        return;
    }
    if (joined)
        return;
    // The blocking call needs a live event loop in the worker thread. After a quit from inside the
    // worker that loop may already have ended, and the call would wait forever.
    if (thread.isRunning() && !quitFromWorker) {
        // Queued behind the running request, so the transport is closed in its
        // own thread only after that request has finished.
        QMetaObject::invokeMethod(worker, [this] { CloseTransport(); }, Qt::BlockingQueuedConnection);
    }
    thread.quit();
    thread.wait();
    joined = true;
}

// Only the pointer is queued, so the owner must keep the request alive until IsBusy is false. A
// null request, or one added after Shutdown has begun, is dropped without a Callback.
void ModbusClientBase::AddRequest(TRequest* request)
{
    if (request == nullptr)
        return;
    // The target is captured now, so a later SetAddressAndMode affects only requests added after
    // it.
    TQueued entry{request, CaptureTarget()};
    {
        QMutexLocker lock(&queueMutex);
        if (!accepting)
            return;
        queue.append(std::move(entry));
    }
    emit requestAdded();
}

// Takes out each waiting entry of this request, which may have been queued more than once. A
// running exchange is not stopped, so check IsBusy before freeing the request.
void ModbusClientBase::RemoveRequest(TRequest* request)
{
    QMutexLocker lock(&queueMutex);
    queue.removeIf([request](const TQueued& entry) { return entry.request == request; });
}

bool ModbusClientBase::IsBusy(const TRequest* request) const
{
    if (request == nullptr)
        return false;
    // One lock covers both tests. TakeNext moves a request from the queue to running under the
    // same lock, so a request on its way between them is not missed.
    QMutexLocker lock(&queueMutex);
    const auto queued = [request](const TQueued& entry) { return entry.request == request; };
    return running == request || std::any_of(queue.cbegin(), queue.cend(), queued);
}

// The low byte is the device address and a nonzero high byte selects Modbus TCP framing: 0x0111
// means address 17 over TCP, 0x0011 the same address with RTU frames.
void ModbusClientBase::SetAddressAndMode(uint16_t addressAndMode)
{
    address = uint8_t(addressAndMode & 0xFF);
    mbapMode = uint8_t(addressAndMode >> 8);
}

uint16_t ModbusClientBase::AddressAndMode() const
{
    return uint16_t(uint16_t(mbapMode) << 8 | address);
}

// An instrument's exception byte is passed on as the code and can lie beyond the table, so such
// codes get the general text.
QString ModbusClientBase::ErrorText(uint32_t code)
{
    if (code < uint32_t(ErrorTextList.size()))
        return ErrorTextList.at(int(code));
    return QCoreApplication::translate("ModbusClientBase", "Ошибка");
}

std::shared_ptr<const ModbusClientBase::TTarget> ModbusClientBase::CaptureTarget() const
{
    auto target = std::make_shared<TTarget>();
    target->addressAndMode = AddressAndMode();
    return target;
}

// Null until the first TakeNext. FinishRequest leaves it in place, so between requests it still
// describes the last one.
const ModbusClientBase::TTarget* ModbusClientBase::ActiveTarget() const
{
    return activeTarget.get();
}

void ModbusClientBase::ChunkPause()
{
    QThread::msleep(5);
}

// Nothing to close at this level; Shutdown runs it in the worker thread.
void ModbusClientBase::CloseTransport()
{
}

// Tells from the first bytes how long the whole answer will be. Zero means more bytes are needed
// to tell, and -1 that the length cannot be told for this function.
int ModbusClientBase::ExpectedAnswerLength(const QByteArray& head) const
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(head.constData());
    if (exMbapMode) {
        // The header carries the length of what follows it.
        if (head.size() < 6)
            return 0;
        // Six header bytes precede the counted part: a two-register read has a length field of 7
        // and 13 bytes in all.
        return 6 + (bytes[4] << 8 | bytes[5]);
    }
    if (head.size() < 2)
        return 0;
    if (bytes[1] & 0x80)
        return 5;   // address, function, exception code, CRC
    switch (current->function) {
    case 2:
    case 3:
    case 4:
        // The five are address, function, byte count and two CRC bytes, so two registers make 9.
        return 5 + ExpectedByteCount();
    case 6:
    case 16:
        // Address, function, the four echoed bytes and the CRC.
        return 8;
    default:
        return -1;
    }
}

// Takes the oldest entry, or returns null when none is waiting. It sets running but not current,
// which has to be set before a frame is built.
ModbusClientBase::TRequest* ModbusClientBase::TakeNext()
{
    QMutexLocker lock(&queueMutex);
    if (queue.isEmpty())
        return nullptr;
    TQueued next = queue.takeFirst();
    TRequest* request = next.request;
    activeTarget = std::move(next.target);
    // Frames are built and checked against these copies, so changing the client's address during
    // an exchange does not disturb it.
    exAddress = uint8_t(activeTarget->addressAndMode & 0xFF);
    exMbapMode = uint8_t(activeTarget->addressAndMode >> 8);
    running = request;
    return request;
}

void ModbusClientBase::FinishRequest(TRequest* request, uint32_t code)
{
    {
        // Released before the signal so that an owner told "not busy" can
        // free the request: from here on only its address is passed on.
        QMutexLocker lock(&queueMutex);
        running = nullptr;
    }
    // The frame functions use current without a null test, so none may run until the next request
    // is set.
    current = nullptr;
    emit Callback(code, request);
}

// The offset is in bytes and a register has two: start 2000 with offset 200 gives register 2100.
uint16_t ModbusClientBase::ChunkFirstRegister() const
{
    return uint16_t(current->startRegister + current->offset / 2);
}

// For function 2 this is the number of inputs, so a chunk then counts two per input and is not the
// size of the data.
uint16_t ModbusClientBase::ChunkCount() const
{
    return uint16_t(current->chunk / 2);
}

int ModbusClientBase::ExpectedByteCount() const
{
    const uint32_t count = ChunkCount();
    // Inputs come packed eight to a byte, rounded up: 1 input takes one byte, 10 take two.
    if (current->function == 2)
        return int((count + 7) / 8);
    return int(count * 2);
}

// ---------------------------------------------------------------- frames

void ModbusClientBase::BuildFrame(QByteArray& frame, uint16_t startRegister, uint16_t count)
{
    // The frame is first built in RTU form and then rewrapped for TCP. Reading 12 registers from
    // 2000 at address 1 gives 01 03 07 D0 00 0C and the CRC.
    frame.clear();
    frame.append(char(exAddress));
    frame.append(char(current->function));
    frame.append(char(startRegister >> 8));
    frame.append(char(startRegister & 0xFF));
    frame.append(char(count >> 8));
    frame.append(char(count & 0xFF));
    switch (current->function) {
    case 2:
    case 3:
    case 4:
        break;
    case 6:
        // Function 6 has no count; its place in the frame holds the register's value, with zero
        // for a byte that is not there.
        frame[4] = current->txData.size() > 0 ? current->txData.at(0) : '\0';
        frame[5] = current->txData.size() > 1 ? current->txData.at(1) : '\0';
        break;
    case 16:
        // The count field is one byte, so a written chunk must stay below 256 bytes.
        frame.append(char(current->txData.size() & 0xFF));
        frame.append(current->txData);
        break;
    default:
        frame.append(current->txData);
        break;
    }
    const uint16_t crc = Crc16(reinterpret_cast<const uint8_t*>(frame.constData()), uint16_t(frame.size()), 0xFFFF);
    // Modbus RTU sends the CRC low byte first, unlike the register fields.
    frame.append(char(crc & 0xFF));
    frame.append(char(crc >> 8));

    if (exMbapMode) {
        // fetch_add returns the old value, so adding one gives this frame its own number; after
        // 65535 it wraps to 0.
        const uint16_t id = uint16_t(transactionCounter.fetch_add(1) + 1);
        current->transactionId = id;
        // Counts from the address byte on, without the CRC: an 8-byte RTU read gives 6, and the
        // TCP frame is 12 bytes long.
        const uint16_t length = uint16_t(frame.size() - 2);
        QByteArray header;
        // Written low byte first, and ParseResponse reads it back in the same order; the server
        // only echoes it.
        header.append(char(id & 0xFF));
        header.append(char(id >> 8));
        header.append('\0');
        header.append('\0');
        header.append(char(length >> 8));
        header.append(char(length & 0xFF));
        // TCP frames carry no CRC, so it is cut off before the header goes in front.
        frame.chop(2);
        frame.prepend(header);
    }
}

uint32_t ModbusClientBase::WriteRequest(QIODevice* device)
{
    // Must come before BuildFrame, which takes the data from txData. For reads the copy is made
    // too but not sent.
    current->CopyBufferToRequest(current->offset, current->chunk);
    QByteArray frame;
    BuildFrame(frame, ChunkFirstRegister(), ChunkCount());
    const qint64 written = device->write(frame);
    // Part of a frame may reach the instrument as well as all of it.
    if (written > 0)
        current->frameWritten = true;
    // A short write counts as a failure just like a refused one.
    result = written == frame.size() ? 0 : 25;
    return result;
}

uint32_t ModbusClientBase::ReadResponse(QIODevice* device)
{
    // Takes what has arrived in a single read and judges it as a whole frame, so the caller must
    // wait for the complete answer first.
    const qint64 n = device->bytesAvailable();
    if (n <= 0) {
        // Nothing arrived: never let an earlier exchange's code stand for this one.
        current->rxData.clear();
        result = 23;
        return result;
    }
    QByteArray answer = device->read(n);
    result = CheckResponse(answer);
    // An answer counts as received only once its data have landed.
    if (result == 0 && !StoreAnswer())
        result = 32;
    return result;
}

// Returns false when the data do not fit the request's buffer. Without a buffer there is nothing
// to do, and the data stay in rxData for ResponseByte.
bool ModbusClientBase::StoreAnswer()
{
    TRequest* request = current;
    if (request->data == nullptr)
        return true;
    const int received = request->rxData.size();
    switch (request->function) {
    case 2:
        // Bits land as they came: input 8k + i is bit i of buffer byte k.
        if (!FitsBuffer(0, uint32_t(received), request->size))
            return false;
        // Bits go to the start of the buffer; the chunk offset plays no part here.
        std::memcpy(request->data, request->rxData.constData(), size_t(received));
        return true;
    case 3:
    case 4:
        if (!FitsBuffer(request->offset, request->chunk, request->size) || uint32_t(received) != request->chunk)
            return false;
        request->CopyResponseToBuffer(request->offset, request->chunk);
        return true;
    default:
        return true;
    }
}

// Only code 26, a malformed frame, is offered to the request's own slot. The slot runs directly in
// this thread and may change both the code and the answer. rxData is empty at that point, so for a
// register read with a buffer, setting the code to 0 without filling rxData still ends as 32 in
// ReadResponse.
uint32_t ModbusClientBase::CheckResponse(QByteArray& answer)
{
    uint32_t code = ParseResponse(answer);
    if (code == 26 && current->extReceiver != nullptr && current->extSlot != nullptr) {
        const QMetaObject::Connection connection =
            connect(this, SIGNAL(ProtocolExtentension(uint32_t&,QByteArray&)), current->extReceiver,
                    current->extSlot, Qt::DirectConnection);
        emit ProtocolExtentension(code, answer);
        // The slot is connected just for this emit, so it does not hear of other requests'
        // answers.
        disconnect(connection);
    }
    return code;
}

uint32_t ModbusClientBase::ParseResponse(QByteArray& answer)
{
    // Cleared first, so after any failure no data of an earlier answer remain.
    current->rxData.clear();
    if (answer.size() <= 4)
        return 26;
    const auto* bytes = reinterpret_cast<const uint8_t*>(answer.constData());
    int functionIndex = 0;
    int n = 0;
    if (!exMbapMode) {
        const int length = answer.size();
        // Low byte first, as BuildFrame sends it. Checked before the other fields, which mean
        // nothing in a damaged frame.
        const uint16_t received = uint16_t(bytes[length - 1] << 8 | bytes[length - 2]);
        if (received != Crc16(bytes, uint16_t(length - 2), 0xFFFF))
            return 26;
        if (bytes[0] != exAddress)
            return 27;
        // The top bit marks an exception answer and is masked off here, so that exceptions reach
        // the test further down.
        if ((bytes[1] & 0x7F) != current->function)
            return 28;
        functionIndex = 1;
        n = length - 2;
    } else {
        // Seven header bytes, the function and at least one byte after it, which the exception
        // branch reads.
        if (answer.size() < 9)
            return 26;
        if (uint16_t(bytes[0] | bytes[1] << 8) != current->transactionId)
            return 29;
        if (bytes[2] != 0 || bytes[3] != 0)
            return 30;
        const int lengthField = bytes[4] << 8 | bytes[5];
        if (lengthField != answer.size() - 6)
            return 31;
        functionIndex = 7;
        // In both modes n counts from the address byte to the last data byte without a CRC: 7 for
        // a two-register read, whether it arrives as 9 RTU or 13 TCP bytes.
        n = lengthField;
    }
    if (bytes[functionIndex] & 0x80) {
        // An exception answer is a failure whatever its code byte says.
        const uint8_t exception = bytes[functionIndex + 1];
        // The instrument's exception code becomes the result: 83 02 gives 2. A zero code would
        // read as success, so it is replaced by 32.
        return exception != 0 ? exception : 32;
    }
    switch (current->function) {
    case 6:
    case 16: {
        // The acknowledgement repeats the four bytes after the function byte
        // of the frame sent: first register, then the count (or, for a single
        // register, its value). Anything less or else does not confirm that
        // the instrument performed this write.
        const int pduLength = n - 1;
        // Function byte plus four echoed bytes. A shorter answer gets 26 and so may still go to
        // the request's own slot; a longer one does not.
        if (pduLength < 5)
            return 26;
        if (pduLength > 5)
            return 32;
        // For 12 registers written from 2000 the echo must be 07 D0 00 0C.
        const uint16_t first = ChunkFirstRegister();
        uint16_t second = ChunkCount();
        if (current->function == 6) {
            const QByteArray& tx = current->txData;
            // Bytes that are not there count as zero, just as BuildFrame sends them.
            second = uint16_t((tx.size() > 0 ? uint8_t(tx.at(0)) : 0) << 8 | (tx.size() > 1 ? uint8_t(tx.at(1)) : 0));
        }
        const uint8_t* echo = bytes + functionIndex + 1;
        if (uint16_t(echo[0] << 8 | echo[1]) != first || uint16_t(echo[2] << 8 | echo[3]) != second)
            return 32;
        return 0;
    }
    case 2:
    case 3:
    case 4: {
        const int byteCount = bytes[functionIndex + 1];
        // The announced count must match both the frame and the question. With n = 7, less
        // address, function and count byte, 4 are left, which is right for two registers.
        if (byteCount != n - 3 || byteCount != ExpectedByteCount())
            return 32;
        current->rxData = answer.mid(functionIndex + 2, byteCount);
        return 0;
    }
    default:
        // Other functions end here even when their answer is well formed.
        return 28;
    }
}
