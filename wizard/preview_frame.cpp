/*
 * Shows, inside a group box, how the wizard's current settings would write a file: a header line,
 * one record built from an editable sample terminal line, a terminator and an end-of-file message.
 * Refresh pulls Settings from the callback given to setSettingsSource and turns them into preview
 * lines with MakePreviewLines. It renders each line as a table row with control characters and
 * blanks highlighted, a byte count, and warnings where saving or polling would refuse. watch wires
 * the form's lists, check boxes, button groups and text boxes so that any edit re-runs Refresh;
 * until a source is set, Refresh does nothing.
 */
#include "wizard/preview_frame.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "common/existing_file_policy.h"
#include "uikit/code_page_text.h"
#include "wizard/code_page_validator.h"
#include "wizard/visible_bytes.h"

namespace tallivo {

namespace {

// Builds rich text piece by piece: literal text is HTML-escaped, control pieces get an amber
// background and blank pieces a bold blue one, so they stand out on the green-on-black display.
QString Html(std::string_view bytes) {
    QString html;
    for (const VisiblePiece& piece : VisiblePieces(bytes)) {
        const QString text = QString::fromUtf8(piece.text.data(), static_cast<qsizetype>(piece.text.size()));
        switch (piece.kind) {
            case VisiblePiece::Kind::Literal:
                html += text.toHtmlEscaped();
                break;
            case VisiblePiece::Kind::Control:
                html += QStringLiteral("<span style=\"color:#000000; background-color:#FFC040;\">%1</span>")
                            .arg(text.toHtmlEscaped());
                break;
            case VisiblePiece::Kind::Blank:
                html += QStringLiteral(
                            "<span style=\"color:#FFFFFF; background-color:#2860B0; "
                            "font-weight:bold;\">%1</span>")
                            .arg(text);
                break;
        }
    }
    return html;
}

// The same bytes that Html renders, as unstyled text for the accessible description.
QString Plain(std::string_view bytes) {
    const std::string text = VisibleText(bytes);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Drops the last two bytes, taken as the CR LF that ends each preview line; "AB\r\n" (size 4)
// gives "AB", and a line shorter than two bytes gives an empty view instead of an underflowed
// length.
std::string_view WithoutLineEnd(const std::string& line) {
    return std::string_view(line).substr(0, line.size() >= 2 ? line.size() - 2 : 0);
}

// One preview row: html and count fill the second and third table columns, while plain already
// carries the count for screen readers.
struct Row {
    QString caption;
    QString html;
    QString count;
    QString plain;
};

// Counts the line body without its CR LF: 1 gives "(1 byte + CR LF)", and 0 gives "(0 bytes + CR
// LF)".
QString Count(std::size_t bytes) {
    return bytes == 1 ? QStringLiteral("(1 byte + CR LF)") : QStringLiteral("(%1 bytes + CR LF)").arg(bytes);
}

Row BytesRow(const QString& caption, std::string_view bytes) {
    return {caption, Html(bytes), Count(bytes.size()), Plain(bytes) + QLatin1Char(' ') + Count(bytes.size())};
}

// An absent line shows a grey "none", and a line whose setting is not a character code shows a
// note; neither gets a byte count, since nothing is written.
Row LineRow(const char* caption, const FramingLine& line) {
    if (!line.present) {
        return {QString::fromLatin1(caption),
                QStringLiteral("<span style=\"color:#808080;\">none</span>"),
                {},
                QStringLiteral("none")};
    }
    if (line.badCode) {
        const QString note = QStringLiteral("not a character code: nothing is written");
        return {QString::fromLatin1(caption), note, {}, note};
    }
    return BytesRow(QString::fromLatin1(caption), WithoutLineEnd(line.bytes));
}

// A remark under a line, in the colour of its weight.
void AddNote(Row& row, const QString& note, const char* colour) {
    row.html += QStringLiteral("<br><span style=\"color:%1;\">%2</span>")
                    .arg(QString::fromLatin1(colour), note.toHtmlEscaped());
    row.plain += QStringLiteral(" (") + note + QLatin1Char(')');
}

// The save refuses a "Characher (ASCII)" mode at "NONE" and an empty "String".
void NoteRefusedMode(Row& row, const std::string& mode, const std::string& value) {
    // Modes are compared as stored codes; a mode cannot be both "1" and "2", so at most one note
    // is added.
    if (mode == "1" && value == "NONE")
        AddNote(row, QStringLiteral("no character chosen: saving will refuse"), "#FF6060");
    if (mode == "2" && value.empty())
        AddNote(row, QStringLiteral("empty string: saving will refuse"), "#FF6060");
}

}  // namespace

// Builds the widgets and the sample connection only; the display stays empty until
// setSettingsSource supplies settings.
PreviewFrame::PreviewFrame(QWidget* parent) : QGroupBox(QStringLiteral("Preview"), parent) {
    setObjectName(QStringLiteral("PreviewFrame"));
    sampleCaption_ = new QLabel(QStringLiteral("Sample terminal line:"));
    sampleCaption_->setObjectName(QStringLiteral("PreviewSampleCaption"));
    sample_ = new QLineEdit(QString::fromLatin1(kPreviewSampleLine));
    sample_->setObjectName(QStringLiteral("PreviewSample"));
    // The validator is parented to the line edit, so Qt deletes it along with the edit.
    sample_->setValidator(new CodePageValidator(sample_));
    sample_->setAccessibleName(QStringLiteral("Sample terminal line"));
    sample_->setToolTip(
        QStringLiteral("A line as the terminal delivers it; used for the preview only, not saved"));
    sampleCaption_->setBuddy(sample_);

    display_ = new QLabel;
    display_->setObjectName(QStringLiteral("PreviewText"));
    display_->setAccessibleName(QStringLiteral("Record preview"));
    display_->setTextFormat(Qt::RichText);
    display_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // A fixed-width font gives every character, including the bracketed control names, the same
    // width.
    display_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    display_->setStyleSheet(QStringLiteral(
        "QLabel#PreviewText { color: #00FF00; background-color: #000000; border: 1px solid #606060; "
        "padding: 3px 4px; }"));
    display_->setToolTip(QStringLiteral(
        "[NAME] is a control character, \u2423 a blank; every other character is written as shown"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(sampleCaption_, 0, 0);
    grid->addWidget(sample_, 0, 1);
    grid->addWidget(display_, 1, 0, 1, 2);
    grid->setColumnStretch(1, 1);

    connect(sample_, &QLineEdit::textChanged, this, &PreviewFrame::Refresh);
}

// Stores the callback and refreshes at once, so the preview fills as soon as a source exists.
void PreviewFrame::setSettingsSource(std::function<Settings()> source) {
    source_ = std::move(source);
    Refresh();
}

// Every listed control is connected to Refresh, so any edit in the form redraws the preview; the
// closing Refresh shows the form as it stands when watching begins.
void PreviewFrame::watch(const Form12aControls& c) {
    for (QComboBox* list : {c.Combo1, c.Combo2, c.Combo3, c.Combo4, c.Combo5, c.Combo6, c.Combo7, c.Combo8,
                            c.Combo9, c.Combo10, c.Combo11, c.Combo12, c.Combo13, c.Combo14}) {
        connect(list, &QComboBox::currentIndexChanged, this, &PreviewFrame::Refresh);
    }
    // Only these nine lists get a tooltip describing their chosen code; the lambda runs once now
    // for the current text and again on each change. Because the list is the connection context,
    // the connection ends when the list is destroyed.
    for (QComboBox* list :
         {c.Combo1, c.Combo2, c.Combo3, c.Combo4, c.Combo5, c.Combo6, c.Combo7, c.Combo9, c.Combo12}) {
        const auto name = [list](const QString& code) {
            const std::string tip = CharacterTooltip(code.toLatin1().toStdString());
            list->setToolTip(QString::fromUtf8(tip.data(), static_cast<qsizetype>(tip.size())));
        };
        connect(list, &QComboBox::currentTextChanged, list, name);
        name(list->currentText());
    }
    for (QCheckBox* box : {c.Check1, c.Check2, c.Check3, c.Check4, c.Check5, c.Check6}) {
        connect(box, &QCheckBox::stateChanged, this, &PreviewFrame::Refresh);
    }
    for (QButtonGroup* group : {c.FileHeaderGroup, c.FileTerminatorGroup, c.ExistingFileGroup,
                                c.BarcodeSideGroup, c.QuantitySideGroup}) {
        connect(group, &QButtonGroup::buttonToggled, this, &PreviewFrame::Refresh);
    }
    for (QLineEdit* box : {c.Text1, c.Text2, c.Text3, c.Text4}) {
        connect(box, &QLineEdit::textChanged, this, &PreviewFrame::Refresh);
    }
    Refresh();
}

void PreviewFrame::Refresh() {
    // Without a source there is nothing to preview, so signals that arrive before
    // setSettingsSource are ignored.
    if (!source_) return;
    const Settings settings = source_();
    // The sample text is turned into bytes before framing, and the built lines stay in lines_
    // after this call returns.
    lines_ = MakePreviewLines(settings, BytesOrQuestionMarks(sample_->text()));

    std::vector<Row> rows;
    Row header = LineRow("File header", lines_.header);
    NoteRefusedMode(header, settings.FileHeaderMode, settings.FileHeaderValue);
    // In append mode the header is skipped for an existing file, so this note is added only when a
    // header exists to be skipped.
    if (lines_.header.present &&
        ParseExistingFilePolicy(settings.ExistingFilePolicy) == ExistingFilePolicy::Append) {
        AddNote(header, QStringLiteral("written only when the output file is new"), "#A0A0A0");
    }
    rows.push_back(header);

    // Warnings on the record are amber for a line written unformatted and red for a setting that
    // stops polling.
    Row record = BytesRow(QStringLiteral("Record"), WithoutLineEnd(lines_.record));
    if (!lines_.formatted) {
        AddNote(record, QStringLiteral("fewer than two \";\" or an impossible fill: written as read"),
                "#FFC040");
    }
    if (!lines_.badSetting.empty()) {
        AddNote(record,
                QStringLiteral("%1 is not a character code: polling will not run")
                    .arg(QString::fromStdString(lines_.badSetting)),
                "#FF6060");
    }
    rows.push_back(record);

    Row terminator = LineRow("File terminator", lines_.trailer.terminator);
    NoteRefusedMode(terminator, settings.FileTerminatorMode, settings.FileTerminatorValue);
    rows.push_back(terminator);
    // The end-of-file message gets no refusal check, unlike the header and terminator.
    rows.push_back(LineRow("End-of-file message", lines_.trailer.endOfFileMessage));

    // Rows go into a three-column table of caption, highlighted line and byte count, in the order
    // header, record, terminator, end-of-file message.
    QString html = QStringLiteral("<table cellspacing=\"0\" cellpadding=\"1\">");
    QStringList plain;
    for (const Row& row : rows) {
        // The count has a column of its own, so it never reads as part of the line.
        html += QStringLiteral(
                    "<tr><td style=\"color:#A0A0A0; padding-right:10px;\">%1</td><td>%2</td>"
                    "<td style=\"color:#A0A0A0; padding-left:14px;\">%3</td></tr>")
                    .arg(row.caption.toHtmlEscaped(), row.html, row.count);
        plain << row.caption + QStringLiteral(": ") + row.plain;
    }
    html += QStringLiteral("</table>");
    display_->setText(html);
    // Screen readers get the same rows as plain text, one per line, each as caption, a colon, then
    // the visible text with its count and notes.
    display_->setAccessibleDescription(plain.join(QLatin1Char('\n')));
}

}  // namespace tallivo
