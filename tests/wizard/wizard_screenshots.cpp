// Renders the wizard window, the About window and the article list's dialog to PNG files in the
// folder given as the first argument, with the configuration places in a throw-away folder.

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTimer>

#include "common/code_page.h"
#include "common/config_file.h"
#include "common/delivery_options.h"
#include "common/regular_file.h"
#include "uikit/message_box.h"
#include "wizard/article_list_dialog.h"
#include "wizard/cards.h"
#include "wizard/form12a.h"

// Grabs widgets to PNG files named for the state shown. Each grab follows processEvents, so the
// image shows the current layout. Without an output folder argument it exits with 2 and writes
// nothing.
int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    if (argc < 2) return 2;
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QTemporaryDir scratch;
    const std::filesystem::path places = scratch.path().toStdString();

    // Every question is answered Yes, so an unattended run never blocks.
    tallivo::MessageBox::setAutoAnswer(true, tallivo::MessageBox::Answer::Yes);
    tallivo::Form12a window({places / "orvwizard.cfg"});
    window.Start();
    window.show();
    application.processEvents();
    window.grab().save(out.filePath(QStringLiteral("wizard-defaults.png")));

    // Both boxes are set before one grab, so the second image shows them together.
    window.controls().Check3->setCheckState(Qt::Checked);
    window.controls().Check4->setCheckState(Qt::Checked);
    application.processEvents();
    window.grab().save(out.filePath(QStringLiteral("wizard-fixed-length.png")));

    tallivo::Cards about(&window);
    about.show();
    application.processEvents();
    about.grab().save(out.filePath(QStringLiteral("about.png")));

    // A shop's export, with a German header.
    std::string exported = "Art.-Nr.;EAN;Bezeichnung;Menge;EK-Preis;Lagerort\r\n";
    // Fourteen rows. Each quantity is three times the row number and each price has a decimal
    // comma; row 2, for example, gives quantity 6 and price "2,50".
    for (int row = 1; row <= 14; ++row) {
        const std::string number = std::to_string(row);
        exported += "10" + number + ";40063813339" + number + ";Artikel " + number + ";" +
                    std::to_string(row * 3) + ";" + number + ",50;Regal " + number + "\r\n";
    }
    // The path is kept as bytes, the form the dialog and the delivery options take.
    const std::string listPath = tallivo::BytesFromPath(places / "Inventur 2024.csv");
    tallivo::WriteRegularFile(tallivo::PathFromBytes(listPath), exported);
    tallivo::ArticleListDialog list({listPath}, &window);
    list.show();
    application.processEvents();
    list.grab().save(out.filePath(QStringLiteral("article-list.png")));
    // Hidden so the last grab shows the main window alone.
    list.hide();

    // The list chosen, its name beside the button.
    tallivo::WriteConfigurationFile(places / "orvwizard.cfg", tallivo::WizardDefaults());
    // The configuration is rewritten with defaults and the options name the list, both before
    // LoadConfiguration runs.
    tallivo::WriteDeliveryOptions(places / "orvwizard.opt", {false, false, false, false, {listPath}});
    window.LoadConfiguration();
    application.processEvents();
    window.grab().save(out.filePath(QStringLiteral("wizard-article-list.png")));
    return 0;
}
