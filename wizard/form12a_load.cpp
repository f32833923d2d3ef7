// The routines that write into the controls: start-up state, loading and resetting.
// Loading and resetting only set the leading controls and let the interlock rules
// enable, clear and preset the rest.

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <optional>
#include <string>

#include "common/code_page.h"
#include "common/config_file.h"
#include "common/delivery_options.h"
#include "uikit/code_page_text.h"
#include "wizard/check_value.h"
#include "wizard/core/control_values.h"
#include "wizard/form12a.h"
#include "wizard/list_items.h"

namespace tallivo {

namespace {

// Item 0 is each list's empty choice; the save and interlock code read it the same way.
constexpr int kNoneItem = 0;
constexpr int kComboDefaultSeparatorItem = 125;  // "124", the vertical bar
// A position in the list BaudRateItems() returns, preset at start-up; it is not the rate itself.
constexpr int kBaud9600Item = 2;

QString Text(const std::string& bytes) {
    return TextOf(bytes);
}

// Clearing first keeps a repeated fill from adding a second copy of the items, and the current
// item is set last, once the items exist to be selected.
void Fill(QComboBox* list, const QStringList& items, int current) {
    list->clear();
    list->addItems(items);
    list->setCurrentIndex(current);
}

// kKeepItem names no item to force, so whatever the interlock rules just preset stays shown.
void SetItem(QComboBox* list, int item) {
    if (item != kKeepItem) list->setCurrentIndex(item);
}

// A file header or terminator group; Nothing selects no option.
void ApplyFraming(const FramingControls& framing, QRadioButton* noneOption, QRadioButton* characterOption,
                  QRadioButton* stringOption, QComboBox* list, QLineEdit* text) {
    // The option is checked first so its interlock rule runs and enables, presets or clears the
    // list and text; the stored item or text is written after and replaces that preset. Example:
    // Character with stored item 5 first gets the rule's item 1, then 5.
    switch (framing.choice) {
        case FramingChoice::None:
            noneOption->setChecked(true);
            break;
        case FramingChoice::Character:
            characterOption->setChecked(true);
            list->setCurrentIndex(framing.listItem);
            break;
        case FramingChoice::String:
            stringOption->setChecked(true);
            text->setText(Text(framing.text));
            break;
        case FramingChoice::Nothing:
            break;
    }
}

// For boxes with an interlock rule, the change of state fires it, and the rule enables and
// presets, or clears, the controls that depend on the box.
void ApplyTick(QCheckBox* box, bool ticked) {
    box->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

// Any other value checks neither option and leaves them as they were; after an untick the
// fixed-length rule has already cleared and disabled both.
void ApplySide(SideChoice side, QRadioButton* left, QRadioButton* right) {
    if (side == SideChoice::Left) left->setChecked(true);
    if (side == SideChoice::Right) right->setChecked(true);
}

// Check8 is set before Check10 because each change of Check10 re-runs the skip-repeated rule,
// which reads Check8 and the existing-file policy and drops the tick again when they would lose
// earlier records.
void ApplyDeliveryOptions(const Form12aControls& c, const DeliveryOptions& options) {
    c.Check7->setCheckState(options.stayOnline ? Qt::Checked : Qt::Unchecked);
    c.Check8->setCheckState(options.newFileEachDelivery ? Qt::Checked : Qt::Unchecked);
    c.Check9->setCheckState(options.spreadsheet ? Qt::Checked : Qt::Unchecked);
    c.Check10->setCheckState(options.skipRepeated ? Qt::Checked : Qt::Unchecked);
}

enum class HideDateTimeTo { Apply, Keep };

// Puts the values into the controls in the order the rules need: the terminator's "None"
// clears the end of file message, so the message comes after it. Of a file that does not
// fit the controls, only the first step goes in (what "Reset Default" leaves alone).
bool ApplySettings(const Form12aControls& c, const Settings& s, HideDateTimeTo hideDateTime) {
    const LoadedControls loaded = ControlValuesFor(s);
    const ControlValues& v = loaded.values;
    // Nothing leaves every control untouched. A partial reach fills only the file name, the folder
    // and, when asked, the date and time box, and still returns false, so LoadConfiguration skips
    // the delivery options.
    if (loaded.reach == LoadReach::Nothing) return false;
    c.Text1->setText(Text(v.fileName));
    c.Text4->setText(Text(v.folder));
    if (hideDateTime == HideDateTimeTo::Apply) SetCheckValue(c.Check6, v.hideDateTime);
    if (loaded.reach != LoadReach::Everything) return false;

    ApplyFraming(v.fileHeader, c.Option5, c.Option1, c.Option2, c.Combo1, c.Text2);
    ApplyFraming(v.fileTerminator, c.Option6, c.Option4, c.Option3, c.Combo7, c.Text3);

    // separatorItems must hold at most five entries, one for each list, in this order.
    QComboBox* separatorLists[] = {c.Combo2, c.Combo3, c.Combo4, c.Combo5, c.Combo6};
    for (std::size_t i = 0; i < v.separatorItems.size(); ++i)
        separatorLists[i]->setCurrentIndex(v.separatorItems[i]);

    // Ticking Check1 presets the message list to its first message, and SetItem then replaces that
    // with the stored item unless the value says keep. Setting the none item this way unticks
    // Check1 again through the list's own rule.
    ApplyTick(c.Check1, v.endOfFileMessageOn);
    SetItem(c.Combo11, v.endOfFileMessageItem);

    c.Combo8->setCurrentIndex(v.comPortItem);
    SetItem(c.Combo10, v.baudRateItem);

    // A policy matching none of the three leaves the options as they were; each option that
    // changes re-runs the skip-repeated rule.
    if (v.existingFilePolicy == ExistingFilePolicy::Check) c.Option7->setChecked(true);
    if (v.existingFilePolicy == ExistingFilePolicy::Overwrite) c.Option8->setChecked(true);
    if (v.existingFilePolicy == ExistingFilePolicy::Append) c.Option9->setChecked(true);

    ApplyTick(c.Check2, v.deleteMemoryOnExit);
    ApplyTick(c.Check3, v.barcodeFixedLength);
    ApplyTick(c.Check4, v.quantityFixedLength);
    // Ticking the box just preset length item 1 and filler item 49, and the stored items overwrite
    // them. When the box is off, its rule has already set both lists to the none item, and they
    // are left at that.
    if (v.barcodeFixedLength) {
        c.Combo14->setCurrentIndex(v.barcodeLengthItem);
        c.Combo9->setCurrentIndex(v.barcodeFillerItem);
    }
    if (v.quantityFixedLength) {
        c.Combo13->setCurrentIndex(v.quantityLengthItem);
        c.Combo12->setCurrentIndex(v.quantityFillerItem);
    }
    // Sides come after the ticks: the tick rule selects Left, so a stored Right replaces it, and
    // the untick rule has already cleared both sides.
    ApplySide(v.barcodeSide, c.Option10, c.Option11);
    ApplySide(v.quantitySide, c.Option13, c.Option12);

    // The splash setting is read but the wizard always starts with it off.
    c.Check5->setCheckState(Qt::Unchecked);
    return true;
}

}  // namespace

// Sets the start-up state with no file read. The default name is selected so typing replaces it,
// the lists are filled with their presets, and the controls that depend on an option or a tick
// start disabled.
void Form12a::InitControls() {
    const Form12aControls& c = controls_;
    c.Text4->clear();
    c.Text1->setText(QStringLiteral("OUTPUT.TXT"));
    c.Text1->selectAll();

    const QStringList characters = CharacterListItems();
    Fill(c.Combo1, characters, kNoneItem);
    c.Combo1->setEnabled(false);

    Fill(c.Combo2, characters, kNoneItem);
    Fill(c.Combo3, characters, kComboDefaultSeparatorItem);
    Fill(c.Combo4, characters, kComboDefaultSeparatorItem);
    Fill(c.Combo5, characters, kNoneItem);
    Fill(c.Combo6, characters, kNoneItem);

    c.Check2->setCheckState(Qt::Unchecked);

    Fill(c.Combo7, characters, kNoneItem);
    c.Combo7->setEnabled(false);
    c.Text3->setEnabled(false);
    c.Check1->setCheckState(Qt::Unchecked);

    Fill(c.Combo11, EndOfFileMessageItems(), kNoneItem);
    c.Combo11->setEnabled(false);

    Fill(c.Combo8, ComPortItems(), 0);
    Fill(c.Combo10, BaudRateItems(), kBaud9600Item);

    const QStringList lengths = LengthListItems();
    Fill(c.Combo14, lengths, kNoneItem);
    Fill(c.Combo13, lengths, kNoneItem);

    Fill(c.Combo9, characters, kNoneItem);
    Fill(c.Combo12, characters, kNoneItem);
    for (QComboBox* list : {c.Combo9, c.Combo12, c.Combo13, c.Combo14}) list->setEnabled(false);

    // Each side pair starts with nothing chosen and disabled. The group is made non-exclusive
    // while unchecking, because an exclusive group keeps its checked button.
    for (auto [group, left, right] : {std::tuple{c.BarcodeSideGroup, c.Option10, c.Option11},
                                      std::tuple{c.QuantitySideGroup, c.Option13, c.Option12}}) {
        group->setExclusive(false);
        left->setChecked(false);
        right->setChecked(false);
        group->setExclusive(true);
        left->setEnabled(false);
        right->setEnabled(false);
    }

    c.Check5->setCheckState(Qt::Unchecked);
}

// Only the first configuration place is read. The delivery options and the article list are read
// from the place DeliveryOptionsPlace derives from it, and only after ApplySettings took in every
// control. No places, an unreadable file or a partial fit return false.
bool Form12a::LoadConfiguration() {
    if (configPlaces_.empty()) return false;
    const std::optional<Settings> settings = ReadConfigurationFile(configPlaces_.front());
    if (!settings || !ApplySettings(controls_, *settings, HideDateTimeTo::Apply)) return false;
    const DeliveryOptions options = ReadDeliveryOptions(DeliveryOptionsPlace(configPlaces_.front()));
    ApplyDeliveryOptions(controls_, options);
    SetArticleList(options.articleList);
    return true;
}

void Form12a::ResetDefaults() {
    // Lengths, fillers and sides follow the cleared fixed-length boxes; the date and time
    // box is left as it is.
    ApplySettings(controls_, WizardDefaults(), HideDateTimeTo::Keep);
    // The result of ApplySettings is ignored because the defaults go in as far as they reach.
    // Default-constructed options and an empty article list then replace whatever was loaded.
    ApplyDeliveryOptions(controls_, DeliveryOptions{});
    SetArticleList({});
}

// Keeps the choice and shows it three ways: the file-name part of its path as the label text, the
// full path as the tooltip, and a spoken description that depends on whether a list was chosen.
void Form12a::SetArticleList(ArticleListChoice list) {
    articleList_ = std::move(list);
    const QString name = TextOf(BytesFromPath(PathFromBytes(articleList_.path).filename()));
    controls_.ArticleListName->setText(name);
    controls_.ArticleListName->setToolTip(TextOf(articleList_.path));
    controls_.ArticleListButton->setAccessibleDescription(
        articleList_.chosen() ? QStringLiteral("Compares the count with %1").arg(TextOf(articleList_.path))
                              : QStringLiteral("No list chosen"));
}

}  // namespace tallivo
