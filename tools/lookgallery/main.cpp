// Shows every kind of styled widget under the program's style sheet, so the
// look can be judged by eye and in screenshots.
//
//   lookgallery                 a window on the current display
//   lookgallery --grab out.png  draws the window into a PNG and exits
//
// Button rows show each state side by side: normal, hovered, pressed and
// disabled; the hover and press are simulated so one still picture holds
// them all.

#include "widgets/TButton.h"
#include "widgets/TFrame.h"
#include "widgets/TLabel.h"
#include "widgets/TTab.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QTimer>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

namespace {

struct ButtonKind
{
    const char* text;
    int buttype;
    const char* icon;    // file stem, or nullptr for no pictures
    // When false, the default picture also serves the disabled state, so no path is built to a
    // file that may not exist.
    bool hasDisabledPicture;
};

// A null stem gives an empty path, which is how a button without pictures is requested. "read"
// with "hover" gives :/qrc/icons/read_hover.png, matching the names the icon generator writes.
QString Icon(const char* stem, const char* state)
{
    if (!stem)
        return QString();
    return QStringLiteral(":/qrc/icons/%1_%2.png").arg(QLatin1String(stem), QLatin1String(state));
}

// The picture paths go in the order default, pressed, hover, disabled. They are all strings, so a
// swapped pair would compile and merely show the wrong picture. The parent owns the new button.
TButton* MakeButton(const ButtonKind& k, QWidget* parent)
{
    const QString text = QString::fromUtf8(k.text);
    return new TButton(text, k.buttype, Icon(k.icon, "default"), Icon(k.icon, "pressed"), Icon(k.icon, "hover"),
                       k.hasDisabledPicture ? Icon(k.icon, "disabled") : Icon(k.icon, "default"), parent);
}

void SimulateHover(TButton* b)
{
    // Qt's styles take the hovered look from this attribute, so it is set before the event goes
    // out and a handler already finds it. The event is delivered before sendEvent returns, which
    // is why it can live on the stack.
    b->setAttribute(Qt::WA_UnderMouse);
    QEvent enter(QEvent::HoverEnter);
    QCoreApplication::sendEvent(b, &enter);
}

void SimulatePress(TButton* b)
{
    // Qt's setDown changes how the button looks but emits no signal. The signal is therefore sent
    // by hand, so that code listening for a press reacts too. Nothing releases the button, and it
    // stays down.
    b->setDown(true);
    emit b->pressed();
}

QWidget* ButtonTable(QWidget* parent)
{
    const ButtonKind kinds[] = {
        {"Читать", 0, "read", true},
        {"Добавить", 0, "add", true},
        {"Сбросить", 0, nullptr, false},
        {"Подключить", 2, "connect", true},
        {"Сохранить", 2, "save", true},
        {"", 3, "delete", true},
    };
    auto* box = new QWidget(parent);
    auto* grid = new QGridLayout(box);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(10);
    const char* heads[] = {"обычная", "под мышью", "нажата", "недоступна"};
    for (int c = 0; c < 4; ++c)
        grid->addWidget(new QLabel(QString::fromUtf8(heads[c]), box), 0, c, Qt::AlignHCenter);
    // Row 0 holds the headings, so buttons start at row 1. The column number selects the state: 0
    // is left alone, 1 hovered, 2 pressed and 3 disabled, in the order of the headings.
    int row = 1;
    for (const ButtonKind& k : kinds) {
        for (int c = 0; c < 4; ++c) {
            TButton* b = MakeButton(k, box);
            // Otherwise one of the buttons could take the keyboard focus when the window opens and
            // show a focus mark that belongs to none of the four states.
            b->setFocusPolicy(Qt::NoFocus);
            grid->addWidget(b, row, c, Qt::AlignHCenter);
            if (c == 1)
                SimulateHover(b);
            else if (c == 2)
                SimulatePress(b);
            else if (c == 3)
                b->setEnabled(false);
        }
        ++row;
    }
    return box;
}

// The header strip of a window: the header label with the close button at
// its right end, as the connection window lays them out.
QWidget* Header(QWidget* parent)
{
    auto* strip = new QWidget(parent);
    auto* h = new QHBoxLayout(strip);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    // The stretch of 1 gives the label all the width that the close button leaves. With zero
    // margins and spacing the two form one unbroken strip.
    h->addWidget(new TLabel(QString::fromUtf8("Конфигуратор приборов"), TLabel::Header,
                            QStringLiteral(":/qrc/icons/logo_white.png"), strip), 1);
    auto* close = new TButton(QStringLiteral(" "), TButton::Close, QStringLiteral(":/qrc/icons/close_default.png"),
                              QStringLiteral(":/qrc/icons/close_pressed.png"),
                              QStringLiteral(":/qrc/icons/close_hover.png"),
                              QStringLiteral(":/qrc/icons/close_default.png"), strip);
    // The width is fixed at 48, while the height may grow, so the button fills the strip however
    // tall the label makes it. The default picture stands in for the disabled one, as the
    // generator draws none for closing.
    close->setFixedWidth(48);
    close->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    h->addWidget(close);
    return strip;
}

QIcon TabIcon(const char* stem, const char* state)
{
    return QIcon(Icon(stem, state));
}

TTab* FamilyTabs(QWidget* parent, bool withList)
{
    auto* tabs = new TTab(parent);
    const char* stems[] = {"thermometer", "monitor", "settings", "deviceslist"};
    const char* names[] = {"Измерения", "Монитор", "Настройки", "Список приборов"};
    // Without the list the fourth entry is left out, which gives a shorter tab bar to compare. The
    // stem and name arrays are read by the same index and have to stay in step.
    for (int i = 0; i < (withList ? 4 : 3); ++i) {
        auto* page = new QWidget(tabs);
        auto* v = new QVBoxLayout(page);
        v->addWidget(new QLabel(QString::fromUtf8(names[i]), page));
        tabs->AddTab(page, QString::fromUtf8(names[i]), TabIcon(stems[i], "default"), TabIcon(stems[i], "selected"),
                     TabIcon(stems[i], "hover"));
    }
    return tabs;
}

TTab* ConnectionTabs(QWidget* parent)
{
    auto* tabs = new TTab(parent);
    const char* stems[] = {"modbus", "tcpip"};
    const char* names[] = {"Последовательный порт", "Сеть"};
    for (int i = 0; i < 2; ++i) {
        auto* page = new QWidget(tabs);
        auto* v = new QVBoxLayout(page);
        // The line break in the text makes a two-line label, so the picture can be judged beside
        // more than one line.
        v->addWidget(new TLabel(QString::fromUtf8("Подключите прибор к порту компьютера<br>и выберите порт из списка."),
                                TLabel::Info, QStringLiteral(":/qrc/icons/info.png"), page));
        auto* form = new QHBoxLayout;
        auto* combo = new QComboBox(page);
        combo->addItems({QStringLiteral("COM1"), QStringLiteral("COM4")});
        form->addWidget(combo);
        auto* spin = new QSpinBox(page);
        // The range has to come before the value: a new spin box stops at 99 and would cut 502
        // down to that.
        spin->setRange(1, 65535);
        spin->setValue(502);
        form->addWidget(spin);
        form->addWidget(new QLineEdit(QStringLiteral("10.1.1.7"), page));
        v->addLayout(form);
        tabs->AddTab(page, QString::fromUtf8(names[i]), TabIcon(stems[i], "default"), TabIcon(stems[i], "selected"),
                     TabIcon(stems[i], "hover"));
    }
    return tabs;
}

QWidget* Tables(QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* h = new QHBoxLayout(box);
    auto* table = new QTableWidget(2, 2, box);
    table->setHorizontalHeaderLabels({QString::fromUtf8("Адрес"), QString()});
    table->horizontalHeader()->setStretchLastSection(true);
    for (int r = 0; r < 2; ++r) {
        table->setItem(r, 0, new QTableWidgetItem(QString::number(r + 1)));
        // The table takes ownership of the widget and sizes it to the cell. The row height is set
        // explicitly below because a cell widget does not by itself make its row taller.
        table->setCellWidget(r, 1,
                             new TButton(QString(), TButton::Delete, QStringLiteral(":/qrc/icons/delete_default.png"),
                                         QStringLiteral(":/qrc/icons/delete_pressed.png"),
                                         QStringLiteral(":/qrc/icons/delete_hover.png"),
                                         QStringLiteral(":/qrc/icons/delete_disabled.png"), table));
        table->setRowHeight(r, 48);
    }
    table->setMinimumHeight(160);
    h->addWidget(table);
    auto* tree = new QTreeWidget(box);
    tree->setHeaderLabels({QString::fromUtf8("Параметр"), QString::fromUtf8("Значение")});
    // Passing the parent to the constructor already inserts the item, so no separate add call
    // follows. Both children hang from this group in the same way.
    auto* group = new QTreeWidgetItem(tree, {QString::fromUtf8("Состояние")});
    auto* on = new QTreeWidgetItem(group, {QString::fromUtf8("Связь"), QString::fromUtf8("Есть")});
    on->setIcon(1, QIcon(QStringLiteral(":/qrc/icons/online.png")));
    auto* off = new QTreeWidgetItem(group, {QString::fromUtf8("Датчик"), QString::fromUtf8("Ошибка связи")});
    off->setIcon(1, QIcon(QStringLiteral(":/qrc/icons/offline.png")));
    // Opens only the items that exist at this moment, so it has to follow the insertions.
    tree->expandAll();
    tree->setColumnWidth(0, 160);
    h->addWidget(tree);
    return box;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QFile styles(QStringLiteral(":/qrc/styles/styles.qss"));
    // Set before any widget is created, so their first size hints already follow the style. If the
    // resource cannot be opened, the gallery still runs with Qt's ordinary look.
    if (styles.open(QIODevice::ReadOnly))
        app.setStyleSheet(QString::fromUtf8(styles.readAll()));

    QString grabFile;
    const QStringList args = app.arguments();
    const int at = args.indexOf(QStringLiteral("--grab"));
    // A --grab without a file name after it is ignored, and the window then opens as usual and
    // stays open.
    if (at >= 0 && at + 1 < args.size())
        grabFile = args.at(at + 1);

    // Declared after the application object and therefore destroyed before it, as Qt requires of
    // widgets. Everything below is its child and goes with it.
    QWidget window;
    window.setWindowTitle(QStringLiteral("lookgallery"));
    auto* grid = new QGridLayout(&window);
    grid->setContentsMargins(16, 16, 16, 16);
    grid->setSpacing(24);

    auto* frame = new TFrame(1, &window);
    frame->setFixedWidth(700);
    auto* v = new QVBoxLayout(frame);
    v->setContentsMargins(0, 0, 0, 12);
    v->addWidget(Header(frame));
    v->addWidget(ConnectionTabs(frame));
    v->addWidget(new TLabel(QString::fromUtf8("Последовательные порты не найдены."), TLabel::Error,
                            QStringLiteral(":/qrc/icons/alert.png"), frame));
    v->addWidget(new TLabel(QString::fromUtf8("Прочие подписи"), 0, QStringLiteral(":/qrc/icons/online.png"), frame));
    grid->addWidget(frame, 0, 0);
    grid->addWidget(ButtonTable(&window), 0, 1, Qt::AlignTop);

    TTab* family = FamilyTabs(&window, true);
    family->setMinimumWidth(700);
    TTab* disabledTabs = FamilyTabs(&window, false);
    // Disables the second tab of the shorter bar, so a tab that cannot be chosen appears beside
    // ordinary ones.
    disabledTabs->setTabEnabled(1, false);
    auto* tabsColumn = new QVBoxLayout;
    tabsColumn->addWidget(family);
    tabsColumn->addWidget(disabledTabs);
    grid->addLayout(tabsColumn, 1, 0);
    grid->addWidget(Tables(&window), 1, 1);

    window.show();
    // The second tab of the family shows its hover picture as if the mouse
    // were over it.
    QTimer::singleShot(50, &window, [family] {
        QTabBar* bar = family->tabBar();
        // The tab's rectangle is only dependable once the window has been laid out, hence the
        // short delay after show. The event goes straight to the bar and the real pointer does not
        // move. No button is held, so it reads as plain hovering.
        const QPointF pos = bar->tabRect(1).center();
        QMouseEvent move(QEvent::MouseMove, pos, bar->mapToGlobal(pos), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(bar, &move);
    });
    if (!grabFile.isEmpty()) {
        // Runs well after the 50 ms hover step, so the picture includes it. The file name is
        // captured by value. grab renders the widgets directly, so other windows on top do not
        // matter.
        QTimer::singleShot(300, &window, [&window, grabFile] {
            window.grab().save(grabFile);
            QCoreApplication::quit();
        });
    }
    return app.exec();
}
