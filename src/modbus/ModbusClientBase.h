#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QThread>

#include <atomic>
#include <cstdint>
#include <memory>

class QIODevice;
class ModbusWorker;

// Result code of one exchange or of a whole request; 0 means success.
typedef uint32_t ModbusErrorCode;

// Modbus master: requests queued from the GUI thread are performed one at a
// time by a ModbusWorker in the client's own thread; the transport exchange is
// supplied by the serial and TCP clients.
class ModbusClientBase : public QObject
{
    Q_OBJECT

public:
    // One transfer between an owner's buffer and a register range. The owner
    // creates it once, keeps it (and its buffer) alive until the matching
    // Callback and may queue it again afterwards.
    class TRequest
    {
    public:
        TRequest(void* data, int size, uint8_t function, uint16_t startRegister, uint16_t registerCount,
                 int attempts, uint64_t user1 = 0, uint64_t user2 = 0, uint8_t packetSize = 0,
                 QObject* extReceiver = nullptr, const char* extSlot = nullptr);
        virtual ~TRequest();

        // Answer data (wire order, rxData) into the buffer at `offset`, 4-byte groups reversed.
        void CopyResponseToBuffer(uint32_t offset, uint32_t length);
        // Buffer bytes at `offset` into txData (wire order), 4-byte groups reversed.
        void CopyBufferToRequest(uint32_t offset, uint32_t length);
        // Byte `index` (modulo its length) of the last answer's data, 0 when there was none.
        uint8_t ResponseByte(unsigned index);

        void* data;
        int size;
        uint8_t function;
        uint16_t startRegister;
        int attempts;
        QByteArray txData;
        QByteArray rxData;
        uint64_t user1;
        uint64_t user2;
        uint16_t transactionId;
        uint8_t packetSize;
        uint32_t bytesPerRequest;
        uint32_t offset;
        uint32_t chunk;
        QObject* extReceiver;
        const char* extSlot;
        // Whether any frame of the last run of this request was handed to
        // the port or socket, so that the instrument may have acted on it
        // though no answer came. Written by the worker; the owner reads it
        // after the Callback, like the buffer.
        bool frameWritten = false;
    };

    ModbusClientBase(uint16_t addressAndMode, QObject* parent);
    ~ModbusClientBase() override;

    // GUI thread. A null pointer is ignored, as is everything after Shutdown().
    // The request runs with the address, framing and transport settings the
    // client has at this moment.
    void AddRequest(TRequest* request);
    // GUI thread. Withdraws every queued occurrence of `request`; a running one
    // goes on to its Callback.
    void RemoveRequest(TRequest* request);
    // True while `request` is queued or being performed; false once its last
    // Callback has been emitted.
    bool IsBusy(const TRequest* request) const;
    // Stops taking requests, drops the queue, lets the running request finish
    // and joins the worker thread. Idempotent; subclasses call it first in their
    // destructors, before they free their port or socket.
    void Shutdown();

    // Low byte: slave address (unit identifier over TCP); high byte: 0 = RTU
    // framing with CRC-16, 1 = Modbus TCP framing with the MBAP header.
    void SetAddressAndMode(uint16_t addressAndMode);
    uint16_t AddressAndMode() const;

    static QString ErrorText(uint32_t code);

    // Written by the GUI thread; copied into each request's target at AddRequest.
    uint8_t address;
    uint8_t mbapMode;

signals:
    void Callback(uint32_t error_code, ModbusClientBase::TRequest* prequest);
    void ProtocolExtentension(uint32_t& error_code, QByteArray& data);
    void requestAdded();

protected:
    // Everything an exchange is sent to, copied in the GUI thread at AddRequest
    // so that later changes to the client's settings cannot redirect it.
    struct TTarget
    {
        virtual ~TTarget() = default;
        uint16_t addressAndMode = 0;
    };
    // GUI thread: a fresh copy of the current target. Transports extend it with
    // their own settings.
    virtual std::shared_ptr<const TTarget> CaptureTarget() const;
    // Worker thread: the target of `current`.
    const TTarget* ActiveTarget() const;

    // Worker thread: one request/answer exchange for the chunk of `current`
    // (offset, chunk); leaves its code in `result`.
    virtual void Transaction() = 0;
    // Worker thread: the pause after every full-length chunk that succeeded.
    virtual void ChunkPause();
    // Worker thread, from Shutdown() once the last request has finished: close
    // whatever the transport keeps open, in the thread it lives in.
    virtual void CloseTransport();
    // Worker thread: the whole length in bytes of the answer to `current`'s
    // chunk, judged from its first bytes `head`: 0 while too few are in to
    // tell, -1 when the request does not fix it.
    int ExpectedAnswerLength(const QByteArray& head) const;

    void BuildFrame(QByteArray& frame, uint16_t startRegister, uint16_t count);
    uint32_t WriteRequest(QIODevice* device);
    uint32_t ReadResponse(QIODevice* device);
    uint32_t CheckResponse(QByteArray& answer);
    uint32_t ParseResponse(QByteArray& answer);

    TRequest* current;
    uint32_t result;
    QThread thread;
    mutable QMutex queueMutex;

private:
    friend class ModbusWorker;

    // Worker thread: takes the next request and its target out of the queue.
    TRequest* TakeNext();
    void FinishRequest(TRequest* request, uint32_t code);
    // First register and count of the frame for `current`'s chunk.
    uint16_t ChunkFirstRegister() const;
    uint16_t ChunkCount() const;
    // Byte count a read answer must carry for `current`'s chunk.
    int ExpectedByteCount() const;
    // Worker thread: lands the checked answer's data in `current`'s buffer;
    // false when they do not fit it.
    bool StoreAnswer();

    // A waiting request and the target it was queued for, in one entry so
    // that whatever takes the one out takes the other with it.
    struct TQueued
    {
        TRequest* request = nullptr;
        std::shared_ptr<const TTarget> target;
    };
    // Requests waiting, first in first out; never owned (queueMutex).
    QList<TQueued> queue;
    // The request the worker has taken and not yet called back (queueMutex).
    TRequest* running = nullptr;
    bool accepting = true;   // queueMutex
    bool joined = false;     // the worker thread has been joined
    std::atomic<bool> quitFromWorker{false};
    // Worker thread: target of `current` and its address and framing.
    std::shared_ptr<const TTarget> activeTarget;
    uint8_t exAddress = 0;
    uint8_t exMbapMode = 0;
    ModbusWorker* worker = nullptr;
};

Q_DECLARE_METATYPE(ModbusClientBase::TRequest*)
