#include "settings/TSettingsWidgetBase.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <QtEndian>

#include <cstring>
#include <utility>

#include "modbus/Crc.h"
#include "settings/TSettingsWidgetProto.h"
#include "widgets/TButton.h"
#include "widgets/TLabel.h"
#include "widgets/TOpenBoxes.h"

namespace {

constexpr uint16_t SettingsRegister = 2000;
constexpr int SettingsAttempts = 3;
constexpr uint8_t ReadHolding = 3;
constexpr uint8_t WriteMultiple = 16;

// Keeps a request and its transfer image alive after their page is gone,
// until the exchange that still holds them calls back. It is a child of the
// client, so it is released with the client at the latest, after the
// worker has been joined.
class TOrphanedTransfer : public QObject
{
public:
    TOrphanedTransfer(ModbusClientBase* client, ModbusClientBase::TRequest* request,
                      std::vector<uint8_t>* image)
        : QObject(client)
        , request(request)
        , image(image)
    {
        connect(client, &ModbusClientBase::Callback, this,
                [this](uint32_t, ModbusClientBase::TRequest* finished) {
                    if (finished == this->request)
                        deleteLater();
                },
                Qt::QueuedConnection);
    }
    ~TOrphanedTransfer() override
    {
        delete request;
        delete image;
    }

private:
    ModbusClientBase::TRequest* request;
    std::vector<uint8_t>* image;
};

// Reads the view's protected editing state.
class TItemViewAccess : public QAbstractItemView
{
public:
    static bool IsEditing(const QAbstractItemView* view)
    {
        return (view->*(&TItemViewAccess::state))() == QAbstractItemView::EditingState;
    }
};

QString ResetQuestionDetails()
{
    return TSettingsWidgetBase::tr(
        "Текущие значения на всех вкладках будут потеряны," "\n"
        "но в приборе настройки останутся, далее:" "\n"
        "- чтобы сохранить изменения, нажмите \"Сохранить\"" "\n"
        "- чтобы восстановить значения, нажмите \"Читать\"");
}

} // namespace

TSettingsWidgetBase::TSettingsWidgetBase(ModbusClientBase* client, void* settingsData, int settingsSize,
                                         QWidget* parent)
    : QWidget(parent)
    , client(client)
    , transferImage(new std::vector<uint8_t>(size_t(settingsSize > 0 ? settingsSize : 0)))
    , clientGuard(client)
{
    request = new ModbusClientBase::TRequest(transferImage->data(), settingsSize, ReadHolding, SettingsRegister,
                                             uint16_t(settingsSize / 2), SettingsAttempts);
    view = nullptr;
    mainLayout = new QVBoxLayout();
    alertLabel = new TLabel(QString(), 3, QStringLiteral(":/qrc/icons/alert.png"), this);
    buttonLayout = new QHBoxLayout();
    resetButton = new TButton(tr("Сбросить"), 0, QString(), QString(), QString(), QString(), this);
    readButton = new TButton(tr("Читать"), 0, QStringLiteral(":/qrc/icons/read_default.png"),
                             QStringLiteral(":/qrc/icons/read_pressed.png"),
                             QStringLiteral(":/qrc/icons/read_hover.png"),
                             QStringLiteral(":/qrc/icons/read_disabled.png"), this);
    saveButton = new TButton(tr("Сохранить"), 2, QStringLiteral(":/qrc/icons/save_default.png"),
                             QStringLiteral(":/qrc/icons/save_pressed.png"),
                             QStringLiteral(":/qrc/icons/save_hover.png"),
                             QStringLiteral(":/qrc/icons/save_disabled.png"), this);
    this->settingsData = settingsData;
    this->settingsSize = settingsSize;
    setLayout(mainLayout);

    mainLayout->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Minimum));
    mainLayout->addWidget(alertLabel, 1, Qt::AlignCenter);
    alertLabel->hide();
    buttonLayout->addItem(new QSpacerItem(10, 10, QSizePolicy::Expanding, QSizePolicy::Minimum));
    mainLayout->addLayout(buttonLayout, 0);
    buttonLayout->addWidget(resetButton, 0);
    buttonLayout->addWidget(readButton, 0);
    buttonLayout->addWidget(saveButton, 0);

    connect(resetButton, &QPushButton::clicked, this, &TSettingsWidgetBase::OnSettingsDefaultClick,
            Qt::QueuedConnection);
    connect(readButton, &QPushButton::clicked, this, &TSettingsWidgetBase::OnReadSettingsClick,
            Qt::QueuedConnection);
    connect(saveButton, &QPushButton::clicked, this, &TSettingsWidgetBase::OnSaveSettingsClick,
            Qt::QueuedConnection);
    if (client) {
        connect(client, &ModbusClientBase::Callback, this, &TSettingsWidgetBase::OnModbusQueryFinished,
                Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
    }
    UpdateBlockControls();
}

TSettingsWidgetBase::~TSettingsWidgetBase()
{
    if (transferPending && QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();

    ModbusClientBase* c = clientGuard.data();
    if (c) {
        c->RemoveRequest(request);
        if (c->IsBusy(request)) {
            // The exchange is running: it keeps the request and the image
            // until it calls back.
            auto* orphan = new TOrphanedTransfer(c, request, transferImage);
            if (c->IsBusy(request))
                return;
            delete orphan; // finished meanwhile; nothing refers to them now
            return;
        }
    }
    delete request;
    delete transferImage;
}

void TSettingsWidgetBase::SetSettingsWidget(TSettingsWidgetProto* view)
{
    this->view = view;
    if (view && view->Widget())
        mainLayout->insertWidget(0, view->Widget(), 0);
    UpdateBlockControls();
}

void TSettingsWidgetBase::BindToBlock(QWidget* control)
{
    blockControls.append(control);
    UpdateBlockControls();
}

void TSettingsWidgetBase::UpdateBlockControls()
{
    saveButton->setEnabled(blockFilled && !transferPending);
    // The view as a whole: rows, cells, a table's buttons and any editor.
    if (view && view->Widget())
        view->Widget()->setEnabled(blockFilled);
    for (const QPointer<QWidget>& control : blockControls)
        if (control)
            control->setEnabled(blockFilled);
}

void TSettingsWidgetBase::ShowSettings()
{
    blockFilled = true;
    UpdateBlockControls();
    alertLabel->hide();
    if (view) {
        view->Widget()->show();
        view->Refresh();
    }
}

void TSettingsWidgetBase::StoreCrc()
{
    const int size = int(transferImage->size());
    if (size < 4)
        return;
    uint8_t* image = transferImage->data();
    qToLittleEndian<uint32_t>(Crc32(image, uint32_t(size - 4), 0xFFFFFFFFu), image + size - 4);
}

bool TSettingsWidgetBase::CheckCrc() const
{
    const int size = int(transferImage->size());
    if (size < 4)
        return false;
    const uint8_t* image = transferImage->data();
    return qFromLittleEndian<uint32_t>(image + size - 4) == Crc32(image, uint32_t(size - 4), 0xFFFFFFFFu);
}

std::vector<uint8_t> TSettingsWidgetBase::TakeHeldImage()
{
    return std::exchange(heldImage, {});
}

bool TSettingsWidgetBase::IsTransferBusy() const
{
    return transferPending;
}

bool TSettingsWidgetBase::IsBlockFilled() const
{
    return blockFilled;
}

bool TSettingsWidgetBase::IsInstrumentBlockBroken() const
{
    return instrumentBlockBroken;
}

void TSettingsWidgetBase::ClearInstrumentBlockBroken()
{
    instrumentBlockBroken = false;
}

QString TSettingsWidgetBase::BrokenSaveText()
{
    return tr("Сохранение прервано: настройки в приборе могут быть неполными.");
}

void TSettingsWidgetBase::SetSaveAsksFirst(bool asks)
{
    saveAsksFirst = asks;
}

void TSettingsWidgetBase::OnSettingsDefaultClick()
{
    QMessageBox box(this);
    box.setIcon(QMessageBox::Question);
    box.setText(tr("Сбросить настройки на всех вкладках?"));
    box.setInformativeText(ResetQuestionDetails());
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::No);
    if (TOpenBoxes::Exec(box) == QMessageBox::Yes)
        emit SettingsDefault();
}

void TSettingsWidgetBase::OnReadSettingsClick()
{
    // A second press, or a direct call while the page's own exchange is
    // under way, must not queue the request again.
    if (transferPending || !client)
        return;
    CommitOpenEditors();

    bool modifed = false;
    emit AreModifed(modifed);
    // Before the block holds settings there is nothing of it to lose.
    if (modifed && blockFilled) {
        QMessageBox box(this);
        box.setIcon(QMessageBox::Question);
        box.setText(tr("Прочитать настройки?"));
        box.setInformativeText(tr("Изменения будут потеряны"));
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::No);
        if (TOpenBoxes::Exec(box) != QMessageBox::Yes)
            return;
        // The question's event loop may have let another start run.
        if (transferPending)
            return;
    }
    BeginTransfer();
    Queue(ReadHolding);
}

void TSettingsWidgetBase::OnSaveSettingsClick()
{
    // A block nobody read or reset is no settings of any instrument.
    if (transferPending || !client || !blockFilled)
        return;
    CommitOpenEditors();
    if (saveAsksFirst)
        emit SaveAsked();
    else
        Save();
}

void TSettingsWidgetBase::Save()
{
    if (transferPending || !client || !blockFilled)
        return;
    CommitOpenEditors();
    BeginTransfer();
    // The trailer goes into the image only: the block takes it when the
    // save has succeeded, so that a failed one leaves it as it was.
    if (settingsData && !transferImage->empty())
        std::memcpy(transferImage->data(), settingsData, transferImage->size());
    StoreCrc();
    Queue(WriteMultiple);
}

void TSettingsWidgetBase::BeginTransfer()
{
    if (view)
        view->ResetState();
    if (!QApplication::overrideCursor())
        QApplication::setOverrideCursor(Qt::WaitCursor);
    emit MakeSettingsDisable();
    saveButton->setEnabled(false);
    readButton->setEnabled(false);
}

void TSettingsWidgetBase::Queue(uint8_t function)
{
    request->function = function;
    transferPending = true;
    client->AddRequest(request);
}

// An editor still open holds a value the block has not seen yet: store it
// and close the editor before the block is sent, replaced or compared. An
// editor on a block that holds no settings is closed without storing.
void TSettingsWidgetBase::CommitOpenEditors()
{
    if (!view)
        return;
    auto* itemView = qobject_cast<QAbstractItemView*>(view->Widget());
    if (!itemView || !TItemViewAccess::IsEditing(itemView))
        return;
    // The editor being edited holds the focus; fall back on the current
    // index for a window that never had it.
    QWidget* editor = nullptr;
    for (QWidget* w = itemView->window()->focusWidget(); w; w = w->parentWidget()) {
        if (w->parentWidget() == itemView->viewport()) {
            editor = w;
            break;
        }
    }
    const QModelIndex current = itemView->currentIndex();
    if (!editor && current.isValid())
        editor = itemView->indexWidget(current);
    if (!editor)
        return;
    QAbstractItemDelegate* delegate = itemView->itemDelegate();
    for (int column = 0; current.isValid() && column < current.model()->columnCount(current.parent()); ++column) {
        const QModelIndex index = current.siblingAtColumn(column);
        if (itemView->indexWidget(index) == editor)
            delegate = itemView->itemDelegateForIndex(index);
    }
    // A widget that is no open editor is ignored by the view.
    if (blockFilled)
        emit delegate->commitData(editor);
    emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void TSettingsWidgetBase::OnModbusQueryFinished(uint32_t error_code, ModbusClientBase::TRequest* prequest)
{
    if (prequest != request || !transferPending)
        return;
    transferPending = false;
    // What an earlier transfer took is no longer known to be on the
    // instrument once this one has ended, whatever its outcome.
    heldImage.clear();

    if (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    readButton->setEnabled(true);
    UpdateBlockControls();

    if (request->function == WriteMultiple) {
        if (error_code != 0) {
            ShowFailure(tr("Ошибка связи"));
            // The exchanges before the failing one were written, and a frame
            // of the failing one may have been taken though no answer came:
            // the instrument may hold a block cut in two, with a trailer that
            // matches neither half. A save of which no frame went out has
            // changed nothing there. The working block stays as it was, so
            // that saving again sends all of it.
            if (request->bytesPerRequest < uint32_t(settingsSize) && request->frameWritten) {
                instrumentBlockBroken = true;
                ShowBrokenSave();
                if (transferPending)
                    return;
            }
        } else {
            instrumentBlockBroken = false;
            heldImage = *transferImage;
            // What went out is in force now, its trailer with it.
            if (settingsData && settingsSize >= 4)
                std::memcpy(static_cast<uint8_t*>(settingsData) + settingsSize - 4,
                            transferImage->data() + settingsSize - 4, 4);
            emit SettingsUpdate(settingsData, uint32_t(settingsSize));
            QMessageBox box(this);
            box.setIcon(QMessageBox::Information);
            box.setText(tr("Настройки сохранены"));
            box.setInformativeText(QString());
            box.setStandardButtons(QMessageBox::Ok);
            box.setDefaultButton(QMessageBox::Ok);
            TOpenBoxes::Exec(box);
            // A transfer started while the box was open owns the page's
            // state now; its own completion ends it.
            if (transferPending)
                return;
            ShowSettings();
        }
    } else {
        const auto* image = transferImage->data();
        if (error_code != 0) {
            ShowFailure(tr("Ошибка связи"));
        } else if (CheckCrc()) {
            if (settingsData && !transferImage->empty())
                std::memcpy(settingsData, image, transferImage->size());
            heldImage = *transferImage;
            instrumentBlockBroken = false;
            emit SettingsUpdate(settingsData, uint32_t(settingsSize));
            ShowSettings();
        } else {
            ShowFailure(tr("Настройки не найдены"));
        }
    }
    emit MakeSettingsEnable();
}

void TSettingsWidgetBase::ShowFailure(const QString& text)
{
    alertLabel->show();
    alertLabel->SetText(text);
    if (view) {
        view->Widget()->hide();
        view->ShowError(text);
    }
}

void TSettingsWidgetBase::ShowBrokenSave()
{
    QMessageBox box(this);
    box.setIcon(QMessageBox::Warning);
    box.setText(tr("Ошибка при сохранении настроек"));
    box.setInformativeText(BrokenSaveText() + QStringLiteral("\n")
                           + tr("Чтобы восстановить их:" "\n"
                                "- нажмите \"Сохранить\" ещё раз" "\n"
                                "- или нажмите \"Сбросить\", затем \"Сохранить\""));
    box.setStandardButtons(QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    TOpenBoxes::Exec(box);
}
