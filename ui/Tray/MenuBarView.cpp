/*
 * Builds the tray panel's controls and keeps them in step with the store and the API. Change
 * signals lead to refresh(), which takes a new snapshot from menuBarState() and writes it into the
 * widgets; what the user does goes to the store or the API, and the widgets then show what those
 * report. Zone buttons and input entries are rebuilt when their lists differ, while scene buttons
 * follow the row signals of the scene model. Scene runs and reloads are detached coroutines, so
 * the code that starts them does not wait.
 */
#include "ui/Tray/MenuBarView.h"

#include "automation/APIController.h"
#include "macaudio/MacAudioForwarder.h"
#include "platform/Detached.h"
#include "store/ReceiverStore.h"
#include "ui/Controls/ElidedComboBox.h"
#include "ui/Controls/ElidedLabel.h"
#include "ui/Controls/FocusRing.h"
#include "ui/Controls/HeldLayout.h"
#include "ui/Controls/HardwareButton.h"
#include "ui/Controls/IconRegistry.h"
#include "ui/Controls/NamedComboAccessible.h"
#include "ui/Controls/PanelColors.h"
#include "ui/Controls/PanelDivider.h"
#include "ui/Controls/PanelSlider.h"
#include "ui/Controls/ReadingOrder.h"
#include "ui/Controls/ShownRefresh.h"
#include "ui/SceneListModel.h"
#include "ui/Tray/MacAudioMenuRow.h"
#include "ui/StoreStartTask.h"
#include "ui/StoreWatch.h"

#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace tw {
namespace {
// The least width a zone button keeps for its name when the names are long.
constexpr int kZoneButtonRoom = 96;
// The least width the title keeps beside them: what the header has left with both zone buttons
// at their room, enough for a few letters before the "…".
constexpr int kTitleRoom = 80;

// The scale multiplies the font the label starts with: 0.85 on a 10-point font gives 8.5 points.
QLabel *plainLabel(const QColor &colour, double pointScale, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText); // receiver names and messages come from outside
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * pointScale);
    label->setFont(font);
    return label;
}

HardwareButton *toggleButton(const QString &text, QWidget *parent, const QString &symbol = {})
{
    auto *button = new HardwareButton(text, parent);
    button->setSymbol(symbol);
    button->setCheckable(true);
    button->setFixedHeight(34);
    return button;
}

// The name is taken by value so that the coroutine owns it for the whole run; a reference could
// dangle once the click handler returns. The API is held by plain pointer and has to outlive the
// run.
QCoro::Task<void> runScene(APIController *api, QString name)
{
    co_await api->runScene(std::move(name));
}

// The scene list's scroller: as tall as its buttons, and shorter only when the panel must be,
// so that the panel stays on the screen with many scenes.
class SceneScroller : public QScrollArea {
public:
    explicit SceneScroller(QWidget *parent) : QScrollArea(parent)
    {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        viewport()->setAutoFillBackground(false);
        setFocusPolicy(Qt::NoFocus); // a holder: Tab goes to the scenes in it
        verticalScrollBar()->setAccessibleName(QStringLiteral("Scenes"));
    }
    QSize sizeHint() const override
    {
        // QScrollArea limits its own height hint by the font size, so the height comes from the
        // content instead. Five scene buttons of 30 with four gaps of 4 ask for 166, and the frame
        // adds nothing without a frame shape.
        const int content = widget() ? widget()->sizeHint().height() : 0;
        return {QScrollArea::sizeHint().width(), content + 2 * frameWidth()};
    }
    // The list grew or shrank: so does the panel's idea of this scroller's height.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // QScrollArea::setWidget() installs the scroller as an event filter on its content, so
        // these events arrive without a separate installEventFilter().
        if (watched == widget() && event->type() == QEvent::LayoutRequest)
            updateGeometry();
        return QScrollArea::eventFilter(watched, event);
    }
    // Room for a scene and a half, so a cut-off row says there is more.
    QSize minimumSizeHint() const override
    {
        // One scene needs 30 and gets 30; three need 98 but can be squeezed to 48, which is one
        // button, the gap of 4 and 14 of the next button.
        return {QScrollArea::minimumSizeHint().width(), std::min(sizeHint().height(), 48)};
    }
};

// A toggle that shows the store's state: setting it here is not the user's change.
void showChecked(HardwareButton *button, bool on)
{
    // setChecked() emits toggled, which the handlers take as the user's choice. Unblocked, a
    // refresh that finds the power newly on would call togglePower() in return.
    const QSignalBlocker quiet(button);
    button->setChecked(on);
    button->setSelected(on);
}
} // namespace

// The slider and labels take volumeBlock_ or scenesBlock_ as parent in this list, so the header
// has to declare each block before the members placed in it: members are initialised in
// declaration order. The two bare layouts get their owner later, when they are added to another
// layout.
MenuBarView::MenuBarView(ReceiverStore &store, APIController &api, QWidget *parent)
    : BrushedMetalBackground(parent),
      store_(store),
      api_(api),
      title_(new ElidedLabel(this)),
      zoneRow_(new QHBoxLayout),
      statusLine_(plainLabel(panelLabelTertiary(), 0.85, this)),
      power_(toggleButton(QStringLiteral("Power"), this, QStringLiteral("power"))),
      mute_(toggleButton(QStringLiteral("Mute"), this, QStringLiteral("speaker.slash"))),
      volumeBlock_(new QWidget(this)),
      volume_(new VolumeSlider(volumeBlock_)),
      readout_(plainLabel(panelAmber(), 1.0, volumeBlock_)),
      capLine_(plainLabel(panelLabelTertiary(), 0.8, volumeBlock_)),
      input_(new ElidedComboBox(this)),
      scenesBlock_(new QWidget(this)),
      sceneList_(new QVBoxLayout),
      sceneModel_(new SceneListModel(this)),
      sceneMessage_(plainLabel(panelLabelTertiary(), 0.85, scenesBlock_)),
      macAudio_(new MacAudioMenuRow(store, this)),
      macAudioDivider_(new PanelDivider(this)),
      apiLabel_(plainLabel(panelLabelTertiary(), 0.85, this)),
      startTask_(new StoreStartTask(store, QStringLiteral("menu-bar panel start-up"), this))
{
    // MenuBarExtra::panelSize() works out the panel's height for this same constant, so a
    // different width has to be set through kWidth.
    setFixedWidth(kWidth);
    title_->setObjectName(QStringLiteral("title"));
    QPalette titlePalette = title_->palette();
    titlePalette.setColor(QPalette::WindowText, panelAmberLit());
    title_->setPalette(titlePalette);
    QFont titleFont = title_->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.2);
    titleFont.setWeight(QFont::DemiBold);
    title_->setFont(titleFont);
    statusLine_->setObjectName(QStringLiteral("statusLine"));
    power_->setObjectName(QStringLiteral("power"));
    mute_->setObjectName(QStringLiteral("mute"));
    volume_->setObjectName(QStringLiteral("volume"));
    volume_->setAccessibleName(QStringLiteral("Volume"));
    readout_->setObjectName(QStringLiteral("volumeReadout"));
    // The fixed width and the fixed-pitch font set below keep the slider's length steady while the
    // digits change.
    readout_->setFixedWidth(64);
    readout_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    readout_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    capLine_->setObjectName(QStringLiteral("capLine"));
    input_->setObjectName(QStringLiteral("input"));
    setPickerTitle(*input_, QStringLiteral("Input"));
    showFocusRingAround(*input_, 4);
    apiLabel_->setObjectName(QStringLiteral("api"));
    apiLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    showFocusRingAround(*apiLabel_, 4); // a click gives it focus, for selecting with the keyboard

    auto *header = new QHBoxLayout;
    header->addWidget(title_, 1);
    header->addLayout(zoneRow_);

    auto *powerMute = new QHBoxLayout;
    powerMute->addWidget(power_);
    powerMute->addWidget(mute_);

    auto *speaker = new QLabel(volumeBlock_);
    speaker->setPixmap(IconRegistry::pixmap(QStringLiteral("speaker.wave.2"), 16, panelLabel()));
    auto *volumeRow = new QHBoxLayout;
    volumeRow->addWidget(speaker);
    volumeRow->addWidget(volume_, 1);
    volumeRow->addWidget(readout_);
    auto *volumeLayout = new QVBoxLayout(volumeBlock_);
    volumeLayout->setContentsMargins(0, 0, 0, 0);
    volumeLayout->setSpacing(2);
    volumeLayout->addLayout(volumeRow);
    volumeLayout->addWidget(capLine_);

    auto *inputLabel = plainLabel(panelLabel(), 1.0, this);
    inputLabel->setText(QStringLiteral("Input"));
    inputLabel->setBuddy(input_);
    auto *inputRow = new QHBoxLayout;
    inputRow->addWidget(inputLabel);
    inputRow->addWidget(input_, 1);

    auto *scenesLayout = new QVBoxLayout(scenesBlock_);
    scenesLayout->setContentsMargins(0, 0, 0, 0);
    scenesLayout->setSpacing(4);
    scenesLayout->addWidget(new PanelDivider(scenesBlock_));
    auto *scenesTitle = plainLabel(panelLabelTertiary(), 0.85, scenesBlock_);
    scenesTitle->setText(QStringLiteral("Scenes"));
    scenesLayout->addWidget(scenesTitle);
    auto *scroller = new SceneScroller(scenesBlock_);
    auto *sceneContent = new QWidget;
    auto *sceneColumn = new QVBoxLayout(sceneContent);
    sceneColumn->setContentsMargins(0, 0, 0, 0);
    sceneColumn->setSpacing(4);
    sceneColumn->addLayout(sceneList_);
    scroller->setWidget(sceneContent);
    // It has to come after setWidget(), which turns the content's background filling on.
    sceneContent->setAutoFillBackground(false); // the brushed metal shows through
    sceneContent_ = sceneContent;
    scenesLayout->addWidget(scroller, 1);
    scenesLayout->addWidget(sceneMessage_);

    auto *open = new HardwareButton(QStringLiteral("Open Tonewick"), this);
    auto *settings = new HardwareButton(QStringLiteral("Settings…"), this);
    auto *quit = new HardwareButton(QStringLiteral("Quit"), this);
    for (HardwareButton *button : {open, settings, quit})
        button->setFixedHeight(32);
    auto *footer = new QHBoxLayout;
    footer->addWidget(settings);
    footer->addStretch(1);
    footer->addWidget(quit);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(10);
    layout->addLayout(header);
    layout->addWidget(statusLine_);
    layout->addLayout(powerMute);
    layout->addWidget(volumeBlock_);
    layout->addLayout(inputRow);
    layout->addWidget(scenesBlock_);
    layout->addWidget(new PanelDivider(this));
    layout->addWidget(macAudio_);
    // Hidden together with the row above it, so that an empty row does not leave two dividers next
    // to each other.
    layout->addWidget(macAudioDivider_);
    layout->addWidget(apiLabel_);
    layout->addWidget(open);
    layout->addLayout(footer);

    // A click and a screen reader's toggle both flip the checked state; the store decides.
    connect(power_, &QAbstractButton::toggled, this, [this] {
        // The button has already flipped by itself here; refresh() sets it back to what the store
        // says, so it does not stay flipped if the store's state has not changed.
        store_.togglePower();
        refresh();
    });
    connect(mute_, &QAbstractButton::toggled, this, [this] {
        store_.toggleMute();
        refresh();
    });
    connect(volume_, &VolumeSlider::volumeChosen, this, [this](double dB) { store_.setVolume(dB); });
    connect(input_, &QComboBox::activated, this, [this](int index) {
        // The activated signal comes only from the user, not from setCurrentIndex() or a rebuild
        // in refresh(), so the combo box needs no signal blocker. The id is read first because the
        // refresh below may replace the entries.
        const QString id = input_->itemData(index).toString();
        chooseMenuBarInput(store_, id);
        refresh();
    });
    connect(open, &QAbstractButton::clicked, this, &MenuBarView::openMainWindowRequested);
    connect(settings, &QAbstractButton::clicked, this, &MenuBarView::settingsRequested);
    connect(quit, &QAbstractButton::clicked, this, &MenuBarView::quitRequested);
    connect(sceneModel_, &SceneListModel::rowsInserted, this,
            [this](const QModelIndex &, int first, int last) { insertSceneButtons(first, last); });
    connect(sceneModel_, &SceneListModel::rowsRemoved, this,
            [this](const QModelIndex &, int first, int last) { removeSceneButtons(first, last); });
    // The store, the API and the audio forwarder all report through this one object. A new source
    // of panel state needs its change signal tied to it as well.
    ShownRefresh *shown = watchStore(store, this, [this] { refresh(); });
    for (auto signal : {&APIController::stateChanged, &APIController::scenesChanged, &APIController::sceneMessageChanged})
        connect(&api_, signal, shown, &ShownRefresh::request);
    connect(&store_.macAudio(), &MacAudioForwarder::stateChanged, shown, &ShownRefresh::request);
    connect(&store_.macAudio(), &MacAudioForwarder::noteChanged, shown, &ShownRefresh::request);
    // The first fill has to follow the row connections and the setting of sceneContent_:
    // setScenes() adds the first buttons through rowsInserted.
    refresh();
}

// Asks the API directly, so the answer can be newer than the label, which changes only in
// refresh().
QString MenuBarView::apiText() const
{
    return api_.statusText();
}

void MenuBarView::refresh()
{
    MenuBarState next = menuBarState(store_, api_);
    // The comparison covers the selected flag too, so picking another zone counts as a change and
    // replaces the buttons, including the one just clicked. Both comparisons must be made before
    // next is moved into state_.
    const bool zonesChanged = firstRefresh_ || next.zones != state_.zones;
    const bool inputsChanged = firstRefresh_ || next.inputs != state_.inputs;
    firstRefresh_ = false;
    state_ = std::move(next);
    title_->setText(state_.title);
    // A short title keeps its full width and a long one may shrink to the limit: a hint of 50
    // gives 50, a hint of 300 gives 80.
    title_->setMinimumWidth(std::min(title_->sizeHint().width(), kTitleRoom));
    statusLine_->setText(state_.statusLine);
    showChecked(power_, state_.powerOn);
    showChecked(mute_, state_.muted);
    volumeBlock_->setVisible(state_.volume.has_value());
    if (state_.volume) {
        const MenuBarVolume &v = *state_.volume;
        // While the user drags the handle the slider is left alone, so an arriving volume does not
        // pull it away; the readout and the cap line still follow.
        if (!volume_->isSliderDown())
            volume_->setGrid(v.minimum, v.upperBound, v.step, v.value, v.readout);
        readout_->setText(v.readout);
        readout_->setAccessibleName(v.readout);
        readout_->setAccessibleDescription(v.readout);
        capLine_->setText(v.capLine);
    }
    if (zonesChanged)
        rebuildZones();
    // Runs after the rebuild because new buttons start unchecked. The second bound keeps the index
    // inside the state's list should the two lengths differ.
    for (int i = 0; i < zoneButtons_.size() && i < state_.zones.size(); ++i)
        showChecked(zoneButtons_[i], state_.zones[i].selected);
    if (inputsChanged)
        rebuildInputs();
    // This has to follow the rebuild, which empties the box. An id that is not in the list gives
    // -1, and setCurrentIndex(-1) leaves nothing chosen.
    input_->setCurrentIndex(input_->findData(state_.selectedInput));
    sceneModel_->setScenes(api_.scenes()); // only the buttons of scenes that came or went
    scenesBlock_->setVisible(!state_.scenes.isEmpty());
    sceneMessage_->setVisible(state_.sceneMessage.has_value());
    sceneMessage_->setText(state_.sceneMessage.value_or(QString()));
    macAudioDivider_->setVisible(macAudio_->presentation().has_value());
    apiLabel_->setText(state_.apiStatus);
}

void MenuBarView::rebuildZones()
{
    for (QWidget *old : zoneButtons_) {
        // Deletion waits for the event loop, so the old button is hidden now; otherwise it would
        // take up room in the header beside its replacement.
        old->hide();
        old->deleteLater(); // it may be the button whose click brought this change
    }
    zoneButtons_.clear();
    for (const MenuBarZone &zone : state_.zones) {
        auto *button = toggleButton(QString(), this);
        button->setLabelText(zone.name);
        button->setFixedHeight(28);
        // The switch keeps room for each name (elided beyond that); the title gives way.
        button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        // A name that needs 70 keeps 70, and one that needs 140 may be squeezed to 96.
        button->setMinimumWidth(std::min(button->sizeHint().width(), kZoneButtonRoom));
        // The loop variable refers into state_.zones, which the next refresh replaces, so the
        // handler keeps its own copy.
        const Zone z = zone.zone;
        connect(button, &QAbstractButton::toggled, this, [this, z] {
            // A click on the zone already selected unchecks its button; the refresh checks it
            // again.
            store_.setSelectedZone(z);
            refresh();
        });
        zoneRow_->addWidget(button);
        zoneButtons_.append(button);
    }
}

void MenuBarView::rebuildInputs()
{
    input_->clear();
    // The id travels as the item's data: the activated handler reads it back and refresh() finds
    // the selected entry by it.
    for (const FriendlyNames::Entry &entry : state_.inputs)
        input_->addItem(entry.name, entry.id);
}

void MenuBarView::insertSceneButtons(int first, int last)
{
    const HeldLayout held(*sceneContent_);
    // Going upwards puts each button at its own row in sceneButtons_: rows 1 and 2 added to [A, D]
    // give [A, B, C, D].
    for (int i = first; i <= last; ++i) {
        // The click handler captures this copy rather than the row, since rows shift as scenes
        // come and go.
        const QString name = sceneModel_->scene(i).name;
        auto *button = new HardwareButton(QString(), sceneContent_);
        button->setLabelText(name);
        button->setSymbol(QStringLiteral("play.circle"));
        button->setFixedHeight(30);
        // The run goes on after the panel closes; its outcome arrives as the scene message.
        connect(button, &QAbstractButton::clicked, this,
                [this, name] { spawnDetached(runScene(&api_, name), QStringLiteral("scene run")); });
        sceneList_->insertWidget(i, button);
        sceneButtons_.insert(i, button);
        // A child created after its parent is on screen stays hidden until it is shown.
        button->show();
    }
}

void MenuBarView::removeSceneButtons(int first, int last)
{
    // Going downwards keeps the remaining indexes valid. To remove rows 1 and 2 of [A, B, C, D] it
    // takes C, then B; going upwards, the second step would take D.
    for (int i = last; i >= first; --i) {
        HardwareButton *old = sceneButtons_.takeAt(i);
        old->hide();
        old->deleteLater(); // it may be the button whose click brought this change
    }
}

// Qt calls this for Tab and Shift+Tab. Its own chain follows the order of creation, which would
// put rebuilt zone buttons and new scene buttons after the footer.
bool MenuBarView::focusNextPrevChild(bool next)
{
    return focusInReadingOrder(*this, next);
}

void MenuBarView::showEvent(QShowEvent *event)
{
    BrushedMetalBackground::showEvent(event);
    // Spontaneous events come from the window system, for example when a minimised window is
    // restored; only a show made by the program counts as opening the panel.
    if (event->spontaneous())
        return;
    // The panel starts only an idle store; the main window may have started it already.
    if (store_.connection().kind == ConnectionState::Kind::idle)
        startTask_->launch();
    // Each opening asks for the scenes again. A show event cannot wait for a coroutine, so the
    // reload runs detached and new scenes reach the panel through scenesChanged.
    spawnDetached(api_.reloadScenes(), QStringLiteral("scene list"));
}

int MenuBarView::startRuns() const
{
    return startTask_->runs();
}

} // namespace tw
