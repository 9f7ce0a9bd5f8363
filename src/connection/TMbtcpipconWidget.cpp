/*
 * Builds the network page around one editable address field. Keys pass through eventFilter(),
 * which adds dots and the default port; each text change leads to TextChanged(), which tells the
 * owner whether the address is complete. ClientFor() splits the chosen text into host and port and
 * sets up the page's client. OnConnectedTo() adds the address to the history, saves it and refills
 * the list. The field's validator is the common test behind TextChanged(), CanOpen() and the
 * Return key.
 */
#include "connection/TMbtcpipconWidget.h"

#include <QtCore/QEvent>
#include <QtCore/QRegularExpression>
#include <QtGui/QKeyEvent>
#include <QtGui/QRegularExpressionValidator>
#include <QtGui/QStandardItemModel>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSpacerItem>

#include "connection/TConnectionParams.h"
#include "modbus/ModbusClientTcpip.h"
#include "widgets/TLabel.h"

TMbtcpipconWidget::TMbtcpipconWidget(TConnectionParams* params, QWidget* parent)
    : TConWidget(parent), params(params)
{
    client = std::make_unique<ModbusClientTcpip>();

    layout = new QVBoxLayout(this);
    layout->addWidget(new TLabel(tr("Сетевое подключение через Ethernet.<br>Убедитесь,что прибор доступен по выбранному адресу.<br>IP-адрес в формате IPv4 с указанием порта через ':'. "),
                                 TLabel::Info, QStringLiteral(":/qrc/icons/info.png"), this));
    layout->addItem(new QSpacerItem(10, 10, QSizePolicy::Expanding, QSizePolicy::Expanding));
    auto* row = new QHBoxLayout();
    row->addWidget(new QLabel(QStringLiteral("<div align=\"right\">") + tr("Адрес") + QStringLiteral("</div>"), this),
                   0, Qt::AlignRight);
    addressCombo = new QComboBox(this);
    row->addWidget(addressCombo, 0, Qt::AlignLeft);
    row->addItem(new QSpacerItem(180, 10));
    layout->addLayout(row);

    // This comes first because it creates the line edit; without one the combo ignores a validator
    // and lineEdit() is null.
    addressCombo->setEditable(true);
    addressCombo->setValidator(
        new QRegularExpressionValidator(QRegularExpression(AddressPattern()), addressCombo));
    addressCombo->installEventFilter(this);
    addressCombo->setFixedWidth(220);
    // Queued, so the changes made by the history fill below are handled only after the constructor
    // has returned. TextChanged() therefore ignores its argument and checks what the field holds
    // by then.
    connect(addressCombo, &QComboBox::currentTextChanged, this, &TMbtcpipconWidget::TextChanged,
            Qt::QueuedConnection);

    LoadHistory();
    RefreshHistoryCombo();
}

TMbtcpipconWidget::~TMbtcpipconWidget() = default;

QString TMbtcpipconWidget::AddressPattern()
{
    // The three branches cover 250-255, 200-249 and up to three digits starting with 0 or 1, so
    // 010 passes. For 256 the last branch can take only 25, and the 6 is not the dot that must
    // follow.
    const QString octet = QStringLiteral("(?:25[0-5]|2[0-4]\\d|[01]?\\d\\d?)");
    const QString port = QStringLiteral(
        "(?:[0-9]{1,4}|[1-5][0-9]{4}|6[0-4][0-9]{3}|65[0-4][0-9]{2}|655[0-2][0-9]|6553[0-5]|^$)");
    return QStringLiteral("^") + octet + QStringLiteral("\\.") + octet + QStringLiteral("\\.") + octet
        + QStringLiteral("\\.") + octet + QStringLiteral("(?::") + port + QStringLiteral(")$");
}

QString TMbtcpipconWidget::CanonicalHost(const QString& host)
{
    const QStringList octets = host.split(QLatin1Char('.'));
    if (octets.size() != 4)
        return host;
    QStringList canonical;
    for (const QString& octet : octets) {
        bool ok = false;
        const uint value = octet.toUInt(&ok, 10);
        if (!ok || value > 255)
            return host;
        canonical.append(QString::number(value));
    }
    return canonical.join(QLatin1Char('.'));
}

QString TMbtcpipconWidget::HistoryFileName()
{
    return QStringLiteral("ini.xml");
}

void TMbtcpipconWidget::TextChanged(QString host_port)
{
    Q_UNUSED(host_port);
    const bool ok = addressCombo->lineEdit()->hasAcceptableInput();
    emit CanOpenSetEnabled(ok, kPageIndex);
    addressCombo->setStyleSheet(ok ? QString() : QStringLiteral("border: 2px solid red;"));
}

QString TMbtcpipconWidget::Choice() const
{
    return addressCombo->currentText();
}

ModbusClientBase* TMbtcpipconWidget::ClientFor(const QString& choice)
{
    params->addressAndMode = kAddressAndMode;
    client->SetAddressAndMode(kAddressAndMode);

    const QStringList parts = choice.split(QLatin1Char(':'));
    bool ok = false;
    const int port = parts.value(1).toInt(&ok, 10);

    ModbusClientTcpip::TSettings tcp;
    tcp.host = CanonicalHost(parts.value(0));
    // A missing or unreadable port becomes 0. The cast relies on a value of at most 65535, which
    // the field's pattern ensures for typed text.
    tcp.port = ok ? uint16_t(port) : uint16_t(0);
    tcp.keepConnection = false;
    tcp.timeoutMs = 10000;
    params->tcp = tcp;
    client->settings = tcp;
    return client.get();
}

bool TMbtcpipconWidget::CanOpen()
{
    return addressCombo->lineEdit()->hasAcceptableInput();
}

void TMbtcpipconWidget::OnConnectedTo(const QString& choice)
{
    const QStringList parts = choice.split(QLatin1Char(':'));
    // The host is passed on as typed; the canonical form is used only for the connection settings.
    AddToHistory(parts.value(0), parts.value(1));
    SaveHistory();
    RefreshHistoryCombo();
}

void TMbtcpipconWidget::LoadHistory()
{
    history.Load(HistoryFileName());
}

void TMbtcpipconWidget::SaveHistory()
{
    history.Save(HistoryFileName());
}

void TMbtcpipconWidget::AddToHistory(const QString& host, const QString& port)
{
    history.Add(host, port);
}

void TMbtcpipconWidget::RefreshHistoryCombo()
{
    // With no history, slot 0 gets a default address so that the row selected at the end has text.
    // It stays in memory until the next SaveHistory().
    if (!history.AnyUsed())
        history.SetEntry(0, TConnectionHistory::TEntry(QStringLiteral("127.0.0.1"), QStringLiteral("502")));

    addressCombo->clear();
    auto* model = qobject_cast<QStandardItemModel*>(addressCombo->model());
    for (int i = 0; i < TConnectionHistory::kEntries; ++i) {
        if (history.IsUsed(i)) {
            const TConnectionHistory::TEntry& entry = history.Entry(i);
            addressCombo->addItem(entry.first + QLatin1Char(':') + entry.second);
        } else {
            // Unused slots still get a row, which keeps row i equal to slot i and makes item(i)
            // the row just added. Without flags the row cannot be chosen.
            addressCombo->addItem(QString());
            if (model)
                model->item(i)->setFlags(Qt::NoItemFlags);
        }
    }
    addressCombo->setCurrentIndex(0);
}

bool TMbtcpipconWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != addressCombo || event->type() != QEvent::KeyPress)
        return TConWidget::eventFilter(watched, event);

    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        if (CanOpen())
            emit MakeConnect();
        return true;
    }
    const QString typed = key->text();
    if (typed == QLatin1String(":")) {
        InsertDefaultPort();
        return true;
    }
    // A false result hands the digit on to the combo, which inserts it in the usual way.
    if (key->key() != Qt::Key_Backspace && !typed.isEmpty() && typed.at(0).isDigit())
        return InsertDigitWithDot(typed);
    return TConWidget::eventFilter(watched, event);
}

void TMbtcpipconWidget::InsertDefaultPort()
{
    QLineEdit* edit = addressCombo->lineEdit();
    // The selection has to go before the cursor is read, or the position of the colon would be
    // wrong.
    if (edit->hasSelectedText())
        edit->del();
    const int colon = edit->cursorPosition();
    edit->insert(QStringLiteral(":502"));
    edit->setSelection(colon + 1, 3);
}

bool TMbtcpipconWidget::InsertDigitWithDot(const QString& typed)
{
    QLineEdit* edit = addressCombo->lineEdit();
    const QString before = edit->text();
    QString text = before;
    int cursor = edit->cursorPosition();
    // Only the copy is cut here; the field keeps its selection, which insert() replaces later.
    if (edit->hasSelectedText()) {
        cursor = edit->selectionStart();
        text.remove(cursor, edit->selectedText().size());
    }
    const QString newText = text.left(cursor) + typed + text.mid(cursor);
    // Once there is a port, no dots are added anywhere in the text.
    if (newText.contains(QLatin1Char(':')))
        return false;

    const QStringList parts = newText.split(QLatin1Char('.'));
    int part = -1;
    int start = 0;
    for (int i = 0; i < parts.size(); ++i) {
        // Finds the octet holding the cursor; the 1 added to start skips the dot. In 192.168 with
        // the 8 typed at cursor 6, the first octet ends at 3, start becomes 4, and 6 <= 7 gives
        // part 1.
        if (cursor <= start + parts.at(i).size()) {
            part = i;
            break;
        }
        start += parts.at(i).size() + 1;
    }
    const int after = cursor + typed.size();
    const bool dotFollows = after < newText.size() && newText.at(after) == QLatin1Char('.');
    // Typing 2 after 19 makes 192 and inserts "2.". In 19.168 the same digit gets no dot, since
    // one already follows, and a text that had three dots gets no more.
    if (part >= 0 && part < 3 && parts.at(part).size() == 3 && !dotFollows && before.count(QLatin1Char('.')) < 3) {
        edit->insert(typed + QLatin1Char('.'));
        return true;
    }
    return false;
}
