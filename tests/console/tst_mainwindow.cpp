/*
 * Drives the console's main window from outside and checks its layout, stacking, starting texts,
 * list set-up, lamp colours, register map texts and what ends up in the settings store. Qt Test
 * calls init() before each test function and again before each data row, so every row starts from
 * a reset configuration and builds a Console of its own. A function ending in _data fills the
 * table from which its namesake fetches one row at a time. Tests that depend on geometry, focus or
 * painting require ready() first; those that read only texts or state mostly go without it.
 */
#include "consoletest.h"

#include "console/lampwidget.h"
#include "session/periodtimer.h"
#include "console/registerlist.h"
#include "registers/registermap.h"
#include "serial/serialchannel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void window();
    void controlsInCreationOrder();
    void controlGeometry_data();
    void controlGeometry();
    void initialContents();
    void secondsBoxLiesAboveTheCheckBoxGap();
    void hiddenControlsAreNeverReached();
    void dropDownListsTakeNoTypedText();
    void openListReachesFarEnough_data();
    void openListReachesFarEnough();
    void selectedPositionClamps_data();
    void selectedPositionClamps();
    void listColumns();
    void listIsBlackOnWhiteWithColumnZeroEditableOnly();
    void lampPaintsItsColour_data();
    void lampPaintsItsColour();
    void startUpPreparesTheRegisterMapOnce();
    void passwordComesFromTheStore();
    void hiddenBoxesHoldTheMapTextsOnceShown_data();
    void hiddenBoxesHoldTheMapTextsOnceShown();
    void nothingIsSavedAtExit();
    void chineseCanRender();

private:
    // Made in initTestCase() and kept until the test object goes, so it outlives every Console
    // that the tests build as locals.
    std::unique_ptr<TemporaryConfig> config_;
};

void TestMainWindow::initTestCase()
{
    config_ = std::make_unique<TemporaryConfig>();
    // A failure here ends the run before the first test function, so no test goes on without a
    // valid configuration.
    QVERIFY(config_->isValid());
}

void TestMainWindow::init()
{
    // Needed because tests leave traces: passwordComesFromTheStore() puts a password of its own
    // into the store, and nothingIsSavedAtExit() demands a store without keys.
    TemporaryConfig::reset();
}

void TestMainWindow::window()
{
    // A local on purpose: a failed check returns from the function at once, and the Console is
    // still destroyed before the next test builds its own.
    Console console;
    QVERIFY(console.ready());
    MainWindow* w = console.window.get();
    QCOMPARE(w->windowTitle(), QStringLiteral("[Quorvel]QRVL_PM2高精度仪表Modbus协议上位机控制程序v2021.9.28"));
    // The outer width of the description; the list view at its size, with the
    // strip and the status line below it.
    QCOMPARE(w->frameGeometry().width(), 785);
    // The strip takes a row more for each that its controls fill.
    QCOMPARE(w->height(), 753 + w->toolStrip->height() + 22);
    // A lower bound only, since the strip may need more rows. The 753 above is one pixel past the
    // list's lower edge in the geometry table, 43 + 709 = 752.
    QVERIFY(w->toolStrip->height() >= MainWindow::ToolStripHeight);
    // Resizable and maximisable, down to a smaller size than it opens at.
    QVERIFY(w->minimumHeight() < w->height());
    // QWIDGETSIZE_MAX is Qt's default maximum, so equality means that no limit has been put on the
    // window.
    QCOMPARE(w->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    const Qt::WindowFlags flags = w->windowFlags();
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(flags & Qt::WindowMaximizeButtonHint);
    QVERIFY(!(flags & Qt::MSWindowsFixedSizeDialogHint));
    QVERIFY(w->windowIcon().availableSizes().contains(QSize(48, 48)));
    const QRect available = w->screen()->availableGeometry();
    // The pixel of tolerance covers rounding: QRect::center() halves whole numbers, so an odd and
    // an even width can differ by one.
    QVERIFY2(qAbs(w->frameGeometry().center().x() - available.center().x()) <= 1, "not centred horizontally");
    // A window taller than the free area cannot be centred without pushing its title bar off the
    // screen; it has to start at the top edge instead.
    if (w->frameGeometry().height() <= available.height())
        QVERIFY2(qAbs(w->frameGeometry().center().y() - available.center().y()) <= 1, "not centred vertically");
    else
        QCOMPARE(w->frameGeometry().top(), available.top());
}

void TestMainWindow::controlsInCreationOrder()
{
    Console console;
    // Children keep their creation order, which is also the stacking order;
    // only the check box is stacked under the seconds box that it was created after.
    const QStringList expected{"读取数据", "密码框", "发送密码", "串口模式切换", "修改最大限制", "时钟1", "数值对应单位",
                               "小数位预设值", "数据备注说明", "临时转换框", "自动读取选择框", "隔几秒", "波特率",
                               "超级列表框1", "设备ID", "标签2", "时钟2", "端口1", "外形框1", "标签7", "串口号", "联机按钮",
                               "toolStrip", "statusLine"};
    QStringList names;
    // children() yields every QObject parented to the window, not just widgets, which is why the
    // timers and the port appear in the expected list. Children without an object name are passed
    // over.
    for (QObject* child : console.window->children())
        if (!child->objectName().isEmpty())
            names << child->objectName();
    QCOMPARE(names, expected);
    // Name and member must lead to the same object. findChild() also matches the type and gives
    // null for another class, so this fails on a wrong type as well.
    QVERIFY(console->findChild<PeriodTimer*>("时钟1") == console->时钟1);
    QVERIFY(console->findChild<SerialChannel*>("端口1") == console->端口1);
}

void TestMainWindow::controlGeometry_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<bool>("shown");
    // A class name tested with inherits(), so a subclass passes too: 超级列表框1 is a RegisterList and
    // is listed as its base, QTreeWidget.
    QTest::addColumn<QString>("kind");
    QTest::newRow("读取数据") << "读取数据" << QRect(669, 8, 100, 31) << true << "QPushButton";
    // Hidden controls share space with visible ones: this box spans x 672 to 719 and lies wholly
    // inside 读取数据, which spans 669 to 768. Showing it would put two controls in one place.
    QTest::newRow("密码框") << "密码框" << QRect(672, 16, 48, 20) << false << "QLineEdit";
    QTest::newRow("发送密码") << "发送密码" << QRect(728, 8, 48, 31) << false << "QPushButton";
    QTest::newRow("串口模式切换") << "串口模式切换" << QRect(392, 7, 96, 31) << true << "QPushButton";
    // This and the other hidden boxes at x 335 lie over the area of the list, which covers y 43 to
    // 751.
    QTest::newRow("修改最大限制") << "修改最大限制" << QRect(335, 97, 272, 20) << false << "QLineEdit";
    QTest::newRow("数值对应单位") << "数值对应单位" << QRect(335, 167, 272, 20) << false << "QLineEdit";
    QTest::newRow("小数位预设值") << "小数位预设值" << QRect(335, 135, 272, 20) << false << "QLineEdit";
    QTest::newRow("数据备注说明") << "数据备注说明" << QRect(335, 208, 272, 408) << false << "QPlainTextEdit";
    QTest::newRow("临时转换框") << "临时转换框" << QRect(335, 67, 271, 21) << false << "QLineEdit";
    // Lies within the check box of the next row, 497 to 656 across and 13 to 36 down, so the
    // stacking order decides which of the two gets the mouse.
    QTest::newRow("隔几秒") << "隔几秒" << QRect(543, 14, 24, 20) << true << "QLineEdit";
    QTest::newRow("自动读取选择框") << "自动读取选择框" << QRect(497, 13, 160, 24) << true << "QCheckBox";
    QTest::newRow("波特率") << "波特率" << QRect(197, 13, 64, 20) << true << "QComboBox";
    QTest::newRow("超级列表框1") << "超级列表框1" << QRect(1, 43, 775, 709) << true << "QTreeWidget";
    QTest::newRow("设备ID") << "设备ID" << QRect(143, 13, 50, 20) << true << "QComboBox";
    QTest::newRow("标签2") << "标签2" << QRect(102, 10, 48, 24) << true << "QLabel";
    QTest::newRow("外形框1") << "外形框1" << QRect(270, 13, 20, 20) << true << "LampWidget";
    QTest::newRow("标签7") << "标签7" << QRect(3, 8, 40, 24) << true << "QLabel";
    QTest::newRow("串口号") << "串口号" << QRect(44, 12, 50, 20) << true << "QComboBox";
    QTest::newRow("联机按钮") << "联机按钮" << QRect(297, 7, 80, 31) << true << "QPushButton";
}

void TestMainWindow::controlGeometry()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(bool, shown);
    QFETCH(QString, kind);
    Console console;
    QVERIFY(console.ready());
    // Direct children only, because geometry() is relative to the parent: for a control nested
    // deeper, the numbers would no longer be window coordinates.
    auto* control = console->findChild<QWidget*>(name, Qt::FindDirectChildrenOnly);
    QVERIFY(control);
    // "COM:" in its bold 16-pixel font is wider than its 40 pixels here: the
    // label grows to its text and the COM list moves just clear of it.
    const int comText = QFontMetrics(console->标签7->font()).horizontalAdvance(QStringLiteral("COM:"));
    if (name == QStringLiteral("标签7"))
        geometry.setWidth(qMax(geometry.width(), comText));
    // The label starts at x 3, so the list stays at 44 while the text is up to 41 pixels wide; a
    // text of 45 pixels moves it to 48.
    if (name == QStringLiteral("串口号"))
        geometry.moveLeft(qMax(geometry.left(), 3 + comText));
    QCOMPARE(control->geometry(), geometry);
    // isVisible() is true only when the ancestors are shown as well, so this comparison needs the
    // window to be up.
    QCOMPARE(control->isVisible(), shown);
    QVERIFY2(control->inherits(kind.toLatin1().constData()), control->metaObject()->className());
    // Holds for the hidden controls too: they are kept away by not being shown, not by being
    // disabled.
    QVERIFY(control->isEnabled());
}

void TestMainWindow::initialContents()
{
    Console console;
    QCOMPARE(console->读取数据->text(), QStringLiteral("读取数据"));
    QCOMPARE(console->发送密码->text(), QStringLiteral("密码"));
    QCOMPARE(console->串口模式切换->text(), QStringLiteral("仪表模式切换"));
    QCOMPARE(console->联机按钮->text(), QStringLiteral("联机"));
    QCOMPARE(console->标签2->text(), QStringLiteral("设备ID:"));
    QCOMPARE(console->标签7->text(), QStringLiteral("COM:"));
    QVERIFY(console->标签7->font().bold());
    QCOMPARE(console->标签7->font().pixelSize(), 16);
    QCOMPARE(console->自动读取选择框->text(), QStringLiteral("每隔     秒自动刷新数据"));
    QVERIFY(!console->自动读取选择框->isChecked());
    QCOMPARE(console->隔几秒->text(), QStringLiteral("3"));
    QVERIFY(console->隔几秒->alignment() & Qt::AlignHCenter);
    QCOMPARE(console->临时转换框->text(), QString());
    // A period of 0 is the stopped state, so neither timer ticks until something sets a period.
    QCOMPARE(console->时钟1->period(), 0);
    QCOMPARE(console->时钟2->period(), 0);
    QCOMPARE(console->外形框1->colour(), LampBlack);
    QVERIFY(!console->端口1->isOpen());

    QStringList bauds;
    for (int i = 0; i < console->波特率->count(); ++i)
        bauds << console->波特率->itemText(i);
    QCOMPARE(bauds, QStringList({"2400", "4800", "9600", "14400", "19200", "38400", "115200"}));
    QCOMPARE(console->波特率->currentText(), QStringLiteral("9600"));
    // Each rate is kept as a number in the item data besides its text; index 6 is the last of the
    // seven.
    QCOMPARE(console->波特率->itemData(6).toInt(), 115200);
    QCOMPARE(console->设备ID->count(), 50);
    // Items count from 1 and positions from 0, so the item at position 49 reads "50". The COM list
    // follows the same rule and carries the number as item data as well.
    QCOMPARE(console->设备ID->itemText(49), QStringLiteral("50"));
    QCOMPARE(console->串口号->count(), 20);
    QCOMPARE(console->串口号->itemText(19), QStringLiteral("20"));
    QCOMPARE(console->串口号->itemData(19).toInt(), 20);
    // Nothing remembered: both lists show their first item.
    QCOMPARE(console->设备ID->currentText(), QStringLiteral("1"));
    QCOMPARE(console->串口号->currentText(), QStringLiteral("1"));
    QCOMPARE(console->超级列表框1->topLevelItemCount(), 0);
}

void TestMainWindow::secondsBoxLiesAboveTheCheckBoxGap()
{
    Console console;
    QVERIFY(console.ready());
    const QPoint centre = console->隔几秒->geometry().center();
    // childAt() returns the topmost visible child at a point. Both boxes cover this one, so the
    // result proves the stacking. The cast gives QCOMPARE the same type on both sides.
    QCOMPARE(console->childAt(centre), static_cast<QWidget*>(console->隔几秒));

    // The gap of five blanks in the caption is where the box sits.
    QCheckBox* box = console->自动读取选择框;
    QStyleOptionButton option;
    option.initFrom(box);
    option.text = box->text();
    // The style decides where the caption starts, after the indicator. The rectangle is in the
    // check box's own coordinates; adding box->x() below turns it into window coordinates, the
    // ones the seconds box uses.
    const QRect label = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
    const QFontMetrics metrics(box->font());
    const int gapStart = label.left() + metrics.horizontalAdvance(QStringLiteral("每隔")) + box->x();
    const int gapEnd = label.left() + metrics.horizontalAdvance(QStringLiteral("每隔     ")) + box->x();
    // Any overlap is enough, as fonts vary. The box covers x 543 to 566: a gap of 530 to 550
    // passes, while one ending at 540 fails.
    QVERIFY2(gapStart < console->隔几秒->geometry().right() && gapEnd > console->隔几秒->x(),
             qPrintable(QStringLiteral("gap %1..%2").arg(gapStart).arg(gapEnd)));
}

void TestMainWindow::hiddenControlsAreNeverReached()
{
    Console console;
    QVERIFY(console.ready());
    console->读取数据->setFocus();
    QWidget* start = QApplication::focusWidget();
    // Without an active window there is no focus widget, and the loop below would send keys to a
    // null pointer.
    QVERIFY(start);
    QWidget* w = start;
    // Forty presses are more than twice the 19 controls of the geometry table, enough to take the
    // focus round the whole chain. Each key goes to the widget that has the focus at that moment.
    for (int i = 0; i < 40; ++i) {
        QTest::keyClick(w, Qt::Key_Tab);
        w = QApplication::focusWidget();
        QVERIFY(w != console->密码框);
        QVERIFY(w != console->发送密码);
        QVERIFY(w->isVisible());
    }
    // Aims at the middle of the hidden button, (751, 23), but hands the event to the window. The
    // button must stay hidden and the lamp keep its starting colour.
    QTest::mouseClick(console.window.get(), Qt::LeftButton, {}, console->发送密码->geometry().center());
    QVERIFY(!console->发送密码->isVisible());
    QCOMPARE(console->外形框1->colour(), LampBlack);
}

void TestMainWindow::dropDownListsTakeNoTypedText()
{
    Console console;
    for (QComboBox* list : {console->波特率, console->设备ID, console->串口号}) {
        QVERIFY(!list->isEditable());
        QVERIFY(list->lineEdit() == nullptr);
    }
}

void TestMainWindow::openListReachesFarEnough_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("波特率") << "波特率";
    QTest::newRow("设备ID") << "设备ID";
    QTest::newRow("串口号") << "串口号";
}

void TestMainWindow::openListReachesFarEnough()
{
    QFETCH(QString, name);
    Console console;
    QVERIFY(console.ready());
    auto* list = console->findChild<QComboBox*>(name);
    QVERIFY(list);
    list->showPopup();
    // The view sits inside a separate top-level popup, and it is that window's lower edge that
    // counts.
    QWidget* popup = list->view()->window();
    QTRY_VERIFY(popup->isVisible());
    // Measured in screen coordinates from the top of the closed list, so the list's own height is
    // part of the 160 pixels.
    const int top = list->mapToGlobal(QPoint(0, 0)).y();
    const int bottom = popup->geometry().bottom();
    // A scroll bar with maximum 0 has nothing to scroll to, so every item is in view. It has to be
    // read while the popup is open.
    const bool allShown = list->view()->verticalScrollBar()->maximum() == 0;
    // Closed before the check, since a failing check returns and would leave the popup open.
    list->hidePopup();
    // A list with fewer items than fill 160 pixels shows them all.
    QVERIFY2(bottom - top >= 160 || allShown, qPrintable(QStringLiteral("%1 px").arg(bottom - top)));
}

void TestMainWindow::selectedPositionClamps_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0 << 0 << "1";
    QTest::newRow("7") << 7 << 7 << "8";
    QTest::newRow("19") << 19 << 19 << "20";
    // Past the end the last item is taken: 20 items, so 25 becomes 19. A plain setCurrentIndex(25)
    // would clear the selection instead.
    QTest::newRow("25") << 25 << 19 << "20";
    QTest::newRow("-1") << -1 << -1 << "";
    // Every negative position means no selection, which Qt expresses as index -1 with an empty
    // text.
    QTest::newRow("-7") << -7 << -1 << "";
}

void TestMainWindow::selectedPositionClamps()
{
    QFETCH(int, position);
    QFETCH(int, selected);
    QFETCH(QString, text);
    Console console;
    MainWindow::setSelectedPosition(console->串口号, position);
    QCOMPARE(console->串口号->currentIndex(), selected);
    QCOMPARE(console->串口号->currentText(), text);
}

void TestMainWindow::listColumns()
{
    Console console;
    RegisterList* list = console->超级列表框1;
    QTreeWidgetItem* header = list->headerItem();
    const QStringList headers{"10进制结果", "所对应数值", "16进制结果", "数据地址位", "数据备注项"};
    const QList<int> widths{75, 80, 80, 80, 450};
    const QList<Qt::Alignment> alignments{Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter, Qt::AlignHCenter, Qt::AlignLeft};
    // Checked before the loop, which reads five columns of the header and of the row.
    QCOMPARE(list->columnCount(), 5);
    // Alignment is stored with the items of a row rather than with the header, so one row has to
    // exist.
    list->insertRow(0, "00012");
    for (int c = 0; c < 5; ++c) {
        QCOMPARE(header->text(c), headers[c]);
        // Column 1 grows to its widest value texts where 80 pixels are too few.
        if (c == 1)
            QVERIFY(list->columnWidth(c) >= widths[c]);
        else
            QCOMPARE(list->columnWidth(c), widths[c]);
        // The stored value may hold vertical flags as well; the mask leaves only the horizontal
        // part to compare.
        QCOMPARE(Qt::Alignment(list->topLevelItem(0)->textAlignment(c)) & Qt::AlignHorizontal_Mask, alignments[c]);
    }
    QVERIFY(!list->isHeaderHidden());
    QVERIFY(list->header()->sectionsMovable());
    QCOMPARE(list->header()->sectionResizeMode(4), QHeaderView::Interactive);
    QVERIFY(!list->rootIsDecorated());
    // Rows are addressed by number, as in insertRow(0, ...), and sorting would move them to other
    // numbers.
    QVERIFY(!list->isSortingEnabled());
    // Several rows at once, for copying them.
    QCOMPARE(list->selectionMode(), QAbstractItemView::ExtendedSelection);
    QCOMPARE(list->selectionBehavior(), QAbstractItemView::SelectRows);
}

void TestMainWindow::listIsBlackOnWhiteWithColumnZeroEditableOnly()
{
    Console console;
    QVERIFY(console.ready());
    RegisterList* list = console->超级列表框1;
    QCOMPARE(list->palette().color(QPalette::Active, QPalette::Base), QColor(Qt::white));
    QCOMPARE(list->palette().color(QPalette::Active, QPalette::Text), QColor(Qt::black));
    // Without the focus a selected row looks like any other.
    QCOMPARE(list->palette().color(QPalette::Inactive, QPalette::Highlight), QColor(Qt::white));

    list->insertRow(0, "00012");
    // Cells 1 to 4 get a text, so that a refused editor cannot be put down to an empty cell.
    for (int c = 1; c < 5; ++c)
        list->setCellText(0, c, "x");
    QStyleOptionViewItem option;
    option.initFrom(list);
    // Asking the delegate directly tests the rule itself, without depending on which click or key
    // opens an editor. A null result means that the cell cannot be edited.
    QAbstractItemDelegate* delegate = list->itemDelegate();
    for (int c = 1; c < 5; ++c)
        QVERIFY2(delegate->createEditor(list->viewport(), option, list->model()->index(0, c)) == nullptr,
                 qPrintable(QString::number(c)));
    QWidget* editor = delegate->createEditor(list->viewport(), option, list->model()->index(0, 0));
    QVERIFY(editor);
    // An editor is normally disposed of by the view that asked for it; here the test asked, so the
    // test deletes it.
    delete editor;
}

void TestMainWindow::lampPaintsItsColour_data()
{
    // The column type must match the type fetched later exactly, hence the uint() around each
    // constant in the rows.
    QTest::addColumn<uint>("colour");
    QTest::addColumn<QColor>("fill");
    QTest::newRow("black at start") << uint(LampBlack) << QColor(0, 0, 0);
    QTest::newRow("LampGreen 65280") << uint(LampGreen) << QColor(0, 255, 0);
    QTest::newRow("LampRed 255") << uint(LampRed) << QColor(255, 0, 0);
    QTest::newRow("LampGrey 8421504") << uint(LampGrey) << QColor(128, 128, 128);
    // Red is the low byte: 0x123456 gives red 0x56, green 0x34 and blue 0x12. Three different
    // bytes expose any swap of channels, which grey or black would hide.
    QTest::newRow("0x00BBGGRR 0x123456") << 0x123456u << QColor(0x56, 0x34, 0x12);
}

void TestMainWindow::lampPaintsItsColour()
{
    QFETCH(uint, colour);
    QFETCH(QColor, fill);
    Console console;
    QVERIFY(console.ready());
    LampWidget* lamp = console->外形框1;
    lamp->setColour(colour);
    QCOMPARE(lamp->colour(), std::uint32_t(colour));
    const QImage image = lamp->grab().toImage();
    // grab() renders in device pixels; dividing by the ratio gives the logical size, the 20 by 20
    // of the geometry table.
    QCOMPARE(image.size() / image.devicePixelRatio(), QSize(20, 20));
    QCOMPARE(image.pixelColor(10, 10), fill);
    // The outline: black on the circle's edge, nothing drawn in the corners.
    QVERIFY2(qGray(image.pixelColor(10, 0).rgb()) < 110, qPrintable(image.pixelColor(10, 0).name()));
    // A corner in the fill colour would mean a filled square. The second half lets the black row
    // through, where the corner's colour is left open.
    QVERIFY(image.pixelColor(0, 0) != fill || fill == QColor(0, 0, 0));

    // Another colour and back, as every read does: each shows its own fill.
    const std::uint32_t other = colour == LampGreen ? LampRed : LampGreen;
    // The other colour always differs from the row's own: red for the green row, green for the
    // rest. Both calls therefore really change the lamp.
    lamp->setColour(other);
    QCOMPARE(lamp->grab().toImage().pixelColor(10, 10), LampWidget::toQColor(other));
    lamp->setColour(colour);
    QCOMPARE(lamp->grab().toImage().pixelColor(10, 10), fill);
}

void TestMainWindow::startUpPreparesTheRegisterMapOnce()
{
    Console console;
    // Exact sizes also catch a second filling: appended twice, 43 entries would become 86. The
    // lists differ in length, so an index valid in one can be past the end of another: 42 fits
    // here but not in remarkList.
    QCOMPARE(console.state.decimalsList.size(), std::size_t(43));
    QCOMPARE(console.state.unitList.size(), std::size_t(45));
    QCOMPARE(console.state.remarkList.size(), std::size_t(42));
    QCOMPARE(console.state.limitList.size(), std::size_t(43));
    QCOMPARE(console.state.editPending, 0);
    QCOMPARE(console.state.editing, 0);
    QVERIFY(console.state.RequestFrame.empty());
    QVERIFY(console.state.CrcInput.empty());
    // The limits of the edge cases elsewhere: register 0 up to 50, register 27 up to 5.
    QCOMPARE(console.state.limitList[0], std::string("50"));
    // Limits are held as text, so a caller has to convert them before comparing numbers.
    QCOMPARE(console.state.limitList[27], std::string("5"));
}

void TestMainWindow::passwordComesFromTheStore()
{
    {
        Console console;
        QCOMPARE(console->密码框->text(), QStringLiteral("9735"));
        QCOMPARE(console->密码框->echoMode(), QLineEdit::Password);
        // Masked with "*", one for each character.
        QCOMPARE(console->密码框->displayText(), QStringLiteral("****"));
    }
    // Must come before the second Console, which takes the password while it is being built. The
    // block above has already destroyed the first one.
    TemporaryConfig::reset({{"meterPassword", "4321"}});
    Console console;
    QCOMPARE(console->密码框->text(), QStringLiteral("4321"));
}

void TestMainWindow::hiddenBoxesHoldTheMapTextsOnceShown_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("start");
    // The type is qsizetype to match what size() returns; -1 is a marker for rows whose length is
    // not checked.
    QTest::addColumn<qsizetype>("length");
    // The beginnings of the register map's texts, and their lengths in characters.
    QTest::newRow("修改最大限制") << "修改最大限制" << "50//255//65535//" << qsizetype(RegisterMapTexts::limits.size());
    // Each entry ends in "//", so the six slashes at the start are three empty entries, followed
    // by V, A, ℃ and W.
    QTest::newRow("数值对应单位") << "数值对应单位" << "//////V//A//℃//W//" << qsizetype(-1);
    QTest::newRow("小数位预设值") << "小数位预设值" << "0//0//0//2//2//1//" << qsizetype(RegisterMapTexts::decimals.size());
    QTest::newRow("数据备注说明") << "数据备注说明" << "地址:0000H 本设备地址ID号//" << qsizetype(-1);
}

void TestMainWindow::hiddenBoxesHoldTheMapTextsOnceShown()
{
    QFETCH(QString, name);
    QFETCH(QString, start);
    QFETCH(qsizetype, length);
    Console console;
    QVERIFY(console.ready());
    // The texts are set from the event loop after the first paint.
    const auto text = [&] {
        // Three of the boxes are line edits and 数据备注说明 is a plain text edit. findChild() gives
        // null when the type does not fit, which leads on to the other kind.
        if (auto* box = console->findChild<QLineEdit*>(name))
            return box->text();
        return console->findChild<QPlainTextEdit*>(name)->toPlainText();
    };
    // Polls with the event loop running and calls the lambda afresh each time; a text fetched once
    // beforehand would stay empty.
    QTRY_VERIFY2(!text().isEmpty(), qPrintable(name));
    QVERIFY2(text().startsWith(start), qPrintable(text().left(40)));
    if (length >= 0)
        QCOMPARE(text().size(), length);
}

void TestMainWindow::nothingIsSavedAtExit()
{
    {
        Console console;
        // Both positions differ from the 0 that the lists start at, so there is a changed choice
        // that could have been saved.
        console->串口号->setCurrentIndex(4);
        console->设备ID->setCurrentIndex(9);
        // Closing the window and then leaving the block covers both moments at which settings
        // could be written; the store is opened only after that.
        console.window->close();
    }
    auto settings = SettingsStore::openUserSettings();
    // Relies on the reset in init(): a key left by an earlier test would fail here. The message
    // names the keys found.
    QVERIFY2(settings->allKeys().isEmpty(), qPrintable(settings->allKeys().join(' ')));
}

void TestMainWindow::chineseCanRender()
{
    // The set-up installs a font with Chinese glyphs; without one the captions show boxes.
    QVERIFY(!QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty());
    Console console;
    const QFontMetrics metrics(console->读取数据->font());
    // The check above asks the font database; this one asks the font that the button really uses,
    // with the first character of its caption.
    QVERIFY(metrics.inFont(QChar(0x8BFB))); // 读
}

// Supplies main() with a QApplication, which widgets need. The .moc include must follow because a
// class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
