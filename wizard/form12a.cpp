/*
 * The wizard's main window: construction builds the controls, wires the rules, the preview and the
 * buttons, and Start then fills the lists and loads the configuration. When loading fails, the
 * user is told and the defaults replace whatever was loaded. The first showing arranges the
 * preview and centres the window once. The button handlers reset after a yes, show the About cards
 * or the article list dialog modally, or close the window and end the application.
 */
#include "wizard/form12a.h"

#include <QApplication>
#include <QIcon>
#include <QPushButton>

#include "uikit/message_box.h"
#include "uikit/screen_fit.h"
#include "wizard/article_list_dialog.h"
#include "wizard/cards.h"
#include "wizard/form12a_layout.h"
#include "wizard/interlocks.h"
#include "wizard/preview_frame.h"
#include "wizard/preview_placement.h"
#include "wizard/wizard_resources.h"

namespace tallivo {

Form12a::Form12a(std::vector<std::filesystem::path> configPlaces, QWidget* parent)
    : QWidget(parent), configPlaces_(std::move(configPlaces)) {
    // Runs before anything below names a ":/wizard/" path.
    LoadWizardResources();
    setObjectName(QStringLiteral("Form12a"));
    setWindowTitle(QStringLiteral("Velmora PDA Output file wizard (V. 3.0)"));
    // Both sizes go into one icon, so the platform picks the one that suits each place it is
    // drawn.
    QIcon icon;
    icon.addFile(QStringLiteral(":/wizard/icon-16.png"));
    icon.addFile(QStringLiteral(":/wizard/icon-32.png"));
    setWindowIcon(icon);

    // BuildForm12a fills controls_ and returns the two layouts the preview may be placed in.
    const PreviewPlaces places = BuildForm12a(this, controls_);
    previewPlacement_ = new PreviewPlacement(this, places.beside, places.underButtons, controls_);
    ConnectInterlocks(controls_);
    // After the rules, so a refresh sees the controls they have just set.
    controls_.Preview->setSettingsSource([this] { return PreviewSettings(); });
    controls_.Preview->watch(controls_);

    // Save has no handler of its own here; the button calls SaveParameters directly.
    connect(controls_.Command1, &QPushButton::clicked, this, &Form12a::Command1Click);
    connect(controls_.Command2, &QPushButton::clicked, this, &Form12a::SaveParameters);
    connect(controls_.Command6, &QPushButton::clicked, this, &Form12a::Command6Click);
    connect(controls_.Command3, &QPushButton::clicked, this, &Form12a::Command3Click);
    connect(controls_.ArticleListButton, &QPushButton::clicked, this, &Form12a::ArticleListClick);
}

void Form12a::Start() {
    InitControls();
    // LoadConfiguration gives false as soon as a value cannot be shown, so a partly loaded file is
    // replaced as a whole.
    if (!LoadConfiguration()) {
        MessageBox::inform(this, QStringLiteral("Missing or corrupted config file, importing default values"),
                           QString::fromLatin1(kWizardTitle));
        ResetDefaults();
    }
}

void Form12a::setVisible(bool visible) {
    // placed_ makes this happen once, so hiding and showing the window later neither rearranges
    // nor recentres it.
    if (visible && !placed_) {
        placed_ = true;
        // Sizes are only final once the style sheet has been applied.
        ensurePolished();
        previewPlacement_->Arrange();
        // Centred before QWidget::setVisible, so the window opens already in place.
        CentreOnScreen(this);
    }
    QWidget::setVisible(visible);
}

void Form12a::Command1Click() {
    if (MessageBox::askYesNo(this, QStringLiteral("Reset all parameters ?"),
                             QString::fromLatin1(kWizardTitle))) {
        ResetDefaults();
    }
}

void Form12a::Command3Click() {
    // quit ends the event loop even if the preview still has a window of its own.
    close();
    QCoreApplication::quit();
}

void Form12a::Command6Click() {
    // Created afresh for each showing and released when it closes.
    Cards about(this);
    about.exec();
}

void Form12a::ArticleListClick() {
    // The dialog works on its own copy of the current choice; Cancel leaves articleList_
    // untouched.
    ArticleListDialog dialog(articleList_, this);
    if (dialog.exec() == QDialog::Accepted) SetArticleList(dialog.choice());
}

void Form12a::FocusOn(QWidget* control) {
    // Stored whether or not setFocus can act yet, so lastFocusRequest reports every request.
    lastFocusRequest_ = control;
    control->setFocus(Qt::OtherFocusReason);
}

}  // namespace tallivo
