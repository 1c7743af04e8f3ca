/*
 * Builds the overview window, which changes no list itself: buttons and row clicks become signals
 * carrying a device ID, and the owner acts on them. Only names are edited directly, through the
 * grid's model. The model is held by reference and must outlive the window. Texts are set apart
 * from the layout, in retranslate(), so a language change can set them again.
 */
#include "multimeter/multimeterwindow.h"

#include "multimeter/metergridmodel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

MultiMeterWindow::MultiMeterWindow(MeterGridModel& model, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , model_(model)
{
    setObjectName(QStringLiteral("multiMeterWindow"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    idBox = new QSpinBox(this);
    idBox->setObjectName(QStringLiteral("meterIdBox"));
    // The same range MeterList::add() accepts.
    idBox->setRange(1, 247);
    addButton = new QPushButton(this);
    addButton->setObjectName(QStringLiteral("addMeterButton"));
    removeButton = new QPushButton(this);
    removeButton->setObjectName(QStringLiteral("removeMeterButton"));
    addFindsButton = new QPushButton(this);
    addFindsButton->setObjectName(QStringLiteral("addFindsButton"));
    note = new QLabel(this);
    note->setObjectName(QStringLiteral("multiMeterNote"));
    row->addWidget(idBox);
    row->addWidget(addButton);
    row->addWidget(removeButton);
    row->addWidget(addFindsButton);
    row->addWidget(note, 1);
    layout->addLayout(row);

    grid = new QTableView(this);
    grid->setObjectName(QStringLiteral("meterGrid"));
    grid->setModel(&model_);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // These triggers apply to the whole grid, but the model's flags let only the name column open
    // an editor.
    grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(grid, 1);
    resize(860, 320);

    connect(addButton, &QPushButton::clicked, this, [this] { emit addRequested(idBox->value()); });
    connect(removeButton, &QPushButton::clicked, this, [this] {
        // The current index is invalid when no row has been chosen or the grid is empty; then
        // nothing is requested.
        const QModelIndex current = grid->currentIndex();
        if (current.isValid())
            emit removeRequested(model_.deviceIdAt(current.row()));
    });
    // Each find goes out as its own request, the same as a click on the add button. The note is
    // set after the loop, so it replaces whatever the handlers wrote there for single IDs: an ID
    // that was already listed leaves no message.
    connect(addFindsButton, &QPushButton::clicked, this, [this] {
        if (!finds)
            return;
        const std::vector<int> found = finds();
        for (const int id : found)
            emit addRequested(id);
        note->setText(found.empty() ? tr("查找仪表尚未找到仪表") : QString());
    });
    connect(grid, &QTableView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            emit meterClicked(model_.deviceIdAt(index.row()));
    });
    // Comes last, since it touches each of the widgets created above.
    retranslate();
}

void MultiMeterWindow::changeEvent(QEvent* event)
{
    // Qt sends this event when a translator is installed or removed. The grid's headers and state
    // texts come from the model, which has to be told separately.
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
        model_.refreshAll();
    }
    QWidget::changeEvent(event);
}

void MultiMeterWindow::retranslate()
{
    setWindowTitle(tr("多表总览"));
    // Reads the title back, so it must follow the line that sets it; the button names below work
    // the same way.
    setAccessibleName(windowTitle());
    idBox->setAccessibleName(tr("要添加的设备ID"));
    addButton->setText(tr("添加"));
    addButton->setAccessibleName(addButton->text());
    removeButton->setText(tr("删除"));
    removeButton->setAccessibleName(tr("删除选中的仪表"));
    addFindsButton->setText(tr("加入查找结果"));
    addFindsButton->setAccessibleName(addFindsButton->text());
    grid->setAccessibleName(tr("仪表列表"));
    note->setAccessibleName(tr("提示"));
}
