/*
 * Implements the run's window: status labels, byte count, record line, progress bar, message
 * boxes, and the waits RunSequence takes. start() calls startUp(); when that returns nothing, it
 * shows the window and arms the single-shot Timer2. Timer2's slot runs every delivery
 * synchronously through runDeliveries(), while goOn() and waitFor() keep pumping Qt events so Esc
 * and closing still reach cancel(). cancel(), the two wait helpers and finish() share converting_,
 * stopRequested_, currentWait_ and ending_. finish() emits ended at most once.
 */
#include "polling/scarico_s.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>
#include <utility>

#include "polling/progress_scale.h"
#include "polling/splash.h"
#include "uikit/code_page_text.h"
#include "uikit/message_box.h"
#include "uikit/twips.h"
#include "uikit/window_font.h"

// The images live in a static library; their registration must be pulled in by hand.
static void InitPollingResources() {
    // Kept at global scope, outside namespace tallivo, because the macro cannot be used inside a
    // namespace.
    Q_INIT_RESOURCE(polling);
}

namespace tallivo {

namespace {

const QColor kGrey(224, 224, 224);
const QColor kNavy(0, 0, 128);
const QColor kLightYellow(255, 255, 192);

// Builds a grey group box with navy text, owned by `window` through Qt's parent, with the twips
// geometry converted to pixels for that window.
QGroupBox* MakeFrame(QWidget* window, const char* name, const char* caption, int left, int top, int width,
                     int height) {
    auto* frame = new QGroupBox(QString::fromLatin1(caption), window);
    frame->setObjectName(name);
    frame->setGeometry(TwipsRect(left, top, width, height, window));
    QPalette palette = frame->palette();
    palette.setColor(QPalette::Window, kGrey);
    palette.setColor(QPalette::WindowText, kNavy);
    palette.setColor(QPalette::Text, kNavy);
    palette.setColor(QPalette::ButtonText, kNavy);
    frame->setPalette(palette);
    frame->setAutoFillBackground(true);
    // An etched rectangle with the caption cutting its top edge, filled with the frame's
    // own grey (styles would otherwise tint the inside of a group box).
    const int captionTop = TwipsToPixels(90, window);
    // The top margin and the caption's left offset are both 90 twips: the border starts below the
    // caption's top, and the title sits in that margin.
    frame->setStyleSheet(
        QStringLiteral("QGroupBox { background-color: rgb(224,224,224); border: 2px groove "
                       "rgb(200,200,200); margin-top: %1px; }"
                       "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left;"
                       " left: %2px; top: 0px; padding: 0px 2px; color: rgb(0,0,128);"
                       " background-color: rgb(224,224,224); }")
            .arg(captionTop)
            .arg(TwipsToPixels(90, window)));
    // Children take no focus, so keys stay with the window, whose keyPressEvent handles Esc.
    frame->setFocusPolicy(Qt::NoFocus);
    return frame;
}

// Builds a label inside `frame`, so its twips position is relative to the frame, not the window,
// and always aligns it to the top.
QLabel* MakeLabel(QGroupBox* frame, const char* name, const char* caption, int left, int top, int width,
                  int height, const QColor& background, const QColor& text, Qt::Alignment alignment) {
    auto* label = new QLabel(QString::fromLatin1(caption), frame);
    label->setObjectName(name);
    label->setGeometry(TwipsRect(left, top, width, height, frame));
    label->setFont(WindowFont(8.25, false));
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::WindowText, text);
    label->setPalette(palette);
    label->setAutoFillBackground(true);
    label->setAlignment(alignment | Qt::AlignTop);
    // Record text comes from the delivery; plain text keeps Qt from reading a '<' in it as markup.
    label->setTextFormat(Qt::PlainText);
    label->setFocusPolicy(Qt::NoFocus);
    return label;
}

}  // namespace

// run_ gets this window as its RunWindow, so every message, question and wait of the run comes
// back through the methods below.
ScaricoS::ScaricoS(RunOptions options, QWidget* parent)
    : QWidget(parent), run_(*this, options), startDelay_(options.timings.start), clock_(options.clock) {
    InitPollingResources();
    setObjectName("scaricoS");
    setWindowTitle("TALLIVO 5.0");
    QIcon icon;
    icon.addFile(":/polling/icon32.png", QSize(32, 32));
    icon.addFile(":/polling/icon16.png", QSize(16, 16));
    setWindowIcon(icon);
    setFont(WindowFont(8.25, true));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, kGrey);
    setPalette(palette);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(TwipsToPixels(5505, this), TwipsToPixels(3525, this));

    Picture1 = new QLabel(this);
    Picture1->setObjectName("Picture1");
    Picture1->setGeometry(TwipsRect(60, 60, 2415, 885, this));
    Picture1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Picture1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Picture1->setPixmap(QPixmap(":/polling/logo.jpg"));
    Picture1->setFocusPolicy(Qt::NoFocus);

    const Qt::Alignment centre = Qt::AlignHCenter;
    // Label1 and Label2 share one spot; showOffLine and showOnLine show one at a time, and
    // showWaiting hides both.
    Frame1 = MakeFrame(this, "Frame1", "Status", 2580, 60, 1395, 855);
    Label1 = MakeLabel(Frame1, "Label1", "Off Line", 120, 360, 1005, 375, QColor(192, 0, 0),
                       QColor(255, 255, 0), centre);
    Label2 = MakeLabel(Frame1, "Label2", "On Line", 120, 360, 1005, 375, kNavy, QColor(0, 255, 0), centre);
    Label1->hide();
    Label2->hide();

    // Designed hidden, almost wholly outside the client area; nothing ever shows it.
    Frame2 = MakeFrame(this, "Frame2", "Model and Ver. name", 5220, 1140, 5355, 855);
    Label3 = MakeLabel(Frame2, "Label3", "", 120, 360, 5115, 375, kLightYellow, kNavy, centre);
    // showDeliveries is where it is retitled, placed below the other frames and shown.
    Frame2->hide();

    Frame3 = MakeFrame(this, "Frame3", "Bytes", 4080, 60, 1335, 855);
    Label4 = MakeLabel(Frame3, "Label4", "", 120, 360, 1095, 375, kLightYellow, QColor(255, 0, 0), centre);

    PB1 = new QProgressBar(this);
    PB1->setObjectName("PB1");
    PB1->setGeometry(TwipsRect(60, 1080, 5355, 435, this));
    PB1->setTextVisible(false);
    // 0-100 only to start; showProgress resets the maximum to whatever ScaleProgress gives.
    PB1->setRange(0, 100);
    PB1->setValue(0);
    PB1->setFocusPolicy(Qt::NoFocus);

    Frame4 = MakeFrame(this, "Frame4", "Record", 60, 1680, 5355, 855);
    Label5 =
        MakeLabel(Frame4, "Label5", "", 120, 240, 5115, 375, kLightYellow, QColor(255, 0, 0), Qt::AlignLeft);

    Frame5 = MakeFrame(this, "Frame5", "Function", 60, 2580, 5355, 855);
    Label6 = MakeLabel(Frame5, "Label6", "", 120, 360, 5115, 375, kNavy, QColor(255, 255, 0), centre);

    // A screen reader speaks a label's text as its name; the description says what the text
    // is (an accessible name would hide the text itself).
    const std::pair<QLabel*, const char*> meanings[] = {{Label1, "Connection status"},
                                                        {Label2, "Connection status"},
                                                        {Label4, "Data file size in bytes"},
                                                        {Label5, "Last record written"},
                                                        {Label6, "Current phase"}};
    for (const auto& [label, meaning] : meanings) {
        label->setAccessibleDescription(QString::fromLatin1(meaning));
    }
    PB1->setAccessibleName(QStringLiteral("Progress of the output file"));

    // Single shot: its one timeout runs the whole run, so it must not fire again while
    // runDeliveries is still on the stack.
    Timer2 = new QTimer(this);
    Timer2->setObjectName("Timer2");
    Timer2->setSingleShot(true);
    connect(Timer2, &QTimer::timeout, this, &ScaricoS::Timer2_Timer);

    centreOnScreen();
}

// Uses the primary screen's available area, so a taskbar is left out; with no screen the window
// stays where it is.
void ScaricoS::centreOnScreen() {
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(0, 0), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

ScaricoS::~ScaricoS() = default;

// When startUp() already ends the run, the window is never shown and ended is emitted before the
// event loop starts.
void ScaricoS::start() {
    if (std::optional<Ending> ending = run_.startUp()) {
        finish(*ending);
        return;
    }
    show();
    activateWindow();
    // The delay lets the shown window paint before runDeliveries takes over the thread.
    Timer2->setInterval(startDelay_);
    Timer2->start();
}

// converting_ is set only while runDeliveries runs, so cancel() knows whether the run is on the
// stack and must unwind by itself.
void ScaricoS::Timer2_Timer() {
    Timer2->stop();
    converting_ = true;
    const Ending ending = run_.runDeliveries();
    converting_ = false;
    finish(ending);
}

// Only the first ending counts; a later cancel or close cannot replace it or emit a second ended.
void ScaricoS::finish(Ending ending) {
    if (ending_) return;
    ending_ = ending;
    Timer2->stop();
    emit ended(ending);
}

// Outside a conversion, for example while Timer2 is still pending, this ends at once, and finish()
// stops the timer so the run never starts.
void ScaricoS::cancel() {
    if (!converting_) {
        finish(Ending::Cancelled);
        return;
    }
    // The conversion unwinds and finishes.
    stopRequested_ = true;
    // A waitFor asleep in its nested loop wakes now instead of at its deadline; it then sees
    // stopRequested_ and returns false.
    if (currentWait_ != nullptr) currentWait_->quit();
}

void ScaricoS::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        cancel();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Ignored, so the window stays until the ending reaches main; after an ending a close does
// nothing.
void ScaricoS::closeEvent(QCloseEvent* event) {
    // Closing the window is taken as Esc: the run ends, the window goes with the process.
    event->ignore();
    if (!ending_) cancel();
}

void ScaricoS::showWaiting() {
    Label1->hide();
    Label2->hide();
    Label6->setText("Waiting...");
    // As at start-up; the next delivery has not begun. (A no-op the first time.)
    Label4->clear();
    Label5->clear();
    PB1->setValue(0);
}

void ScaricoS::showDeliveries(const DeliveriesShown& shown) {
    // Only the first call lays out the frame, so its height comes from the flags of that call;
    // later calls only replace the text.
    if (Frame2->isHidden()) {
        // The unused frame goes below the others, which all stay where they are; a line for the
        // workbook, and one for what a repeat left out, make it taller.
        const int extra = (shown.lastWorkbookName ? 300 : 0) + (shown.skipsRepeated ? 300 : 0);
        Frame2->setTitle(QStringLiteral("Deliveries"));
        Frame2->setGeometry(TwipsRect(60, 3480, 5355, 855 + extra, this));
        Label3->setGeometry(TwipsRect(120, 360, 5115, 375 + extra, this));
        setFixedSize(TwipsToPixels(5505, this), TwipsToPixels(4425 + extra, this));
        Frame2->show();
        centreOnScreen();
    }
    Label3->setText(TextOf(DeliveriesText(shown)));
}

void ScaricoS::showOffLine() {
    Label2->hide();
    Label1->show();
}

void ScaricoS::showOnLine() {
    Label1->hide();
    Label2->show();
}

void ScaricoS::showPhase(const Phase& phase) {
    Label6->setText(TextOf(PhaseText(phase)));
}

void ScaricoS::showByteCount(std::uint64_t bytes) {
    Label4->setText(QString::number(bytes));
}

void ScaricoS::showRecord(std::string_view record) {
    Label5->setText(TextOf(record));
}

// ScaleProgress brings 64-bit counts into the bar's int range; the range is reset only when the
// scaled maximum changes.
void ScaricoS::showProgress(std::uint64_t value, std::uint64_t maximum) {
    const ScaledProgress scaled = ScaleProgress(value, maximum);
    if (PB1->maximum() != scaled.maximum) PB1->setRange(0, scaled.maximum);
    PB1->setValue(scaled.value);
}

void ScaricoS::showSplash(std::chrono::milliseconds life) {
    Splash splash(life);
    splash.exec();
}

void ScaricoS::tell(const Message& message) {
    MessageBox::inform(this, TextOf(MessageText(message)), QString::fromLatin1(MessageTitle(message)));
}

bool ScaricoS::ask(const Question& question) {
    return MessageBox::askYesNo(this, TextOf(QuestionText(question)),
                                QString::fromLatin1(QuestionTitle(question)));
}

// Pending events run first, so an Esc or a close already queued has reached cancel() before
// stopRequested_ is read.
bool ScaricoS::goOn() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return !stopRequested_;
}

// Returns false only when a stop was requested. A zero duration returns at once, and the loop
// re-reads clock_ whenever the nested loop ends early.
bool ScaricoS::waitFor(std::chrono::milliseconds duration) {
    const auto deadline = clock_() + duration;
    while (!stopRequested_) {
        const auto now = clock_();
        if (now >= deadline) break;
        // Sleeps in the event loop until the deadline; events (Esc, repaints) still run.
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        // Rounds up, so 0.4 ms left waits 1 ms instead of starting a 0 ms timer that would spin
        // the loop.
        timer.start(std::chrono::ceil<std::chrono::milliseconds>(deadline - now));
        // Lets cancel() quit this loop; it is cleared before the loop is destroyed, so cancel()
        // never quits a loop that is gone.
        currentWait_ = &loop;
        loop.exec();
        currentWait_ = nullptr;
    }
    return !stopRequested_;
}

}  // namespace tallivo
