/*
 * Wires the wizard's form so that choosing a framing mode, ticking a box or changing the
 * existing-file policy enables, clears and presets the controls that depend on it.
 * ConnectInterlocks attaches small rules to the toggled, stateChanged and currentIndexChanged
 * signals, and each lambda captures its own copy of the control set. The rules fire for changes
 * made by code as well as by the user, so loading and resetting only set the leading controls and
 * rely on them. The skip-repeated rule also runs once at connect time.
 */
#include "wizard/interlocks.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

#include "common/delivery_options.h"

namespace tallivo {

namespace {

constexpr int kNoneItem = 0;
constexpr int kCharacterZeroItem = 1;   // "0"
constexpr int kFillerZeroItem = 49;     // "48", the character "0"
constexpr int kShortestLengthItem = 1;  // "1"
constexpr int kFirstMessageItem = 1;    // "<EOF>"

// Both side options cleared: an exclusive group never lets its last checked button go.
void DeselectBoth(QButtonGroup* group, QRadioButton* first, QRadioButton* second) {
    group->setExclusive(false);
    first->setChecked(false);
    second->setChecked(false);
    group->setExclusive(true);
}

// Character mode presets the list to the character item rather than none, so saving right after
// choosing the mode passes the none-character check.
void CharacterModeSelected(QComboBox* list, QLineEdit* text) {
    list->setEnabled(true);
    text->clear();
    text->setEnabled(false);
    list->setCurrentIndex(kCharacterZeroItem);
}

// String mode sets the list back to none before disabling it, so the header or terminator saved is
// the typed text alone.
void StringModeSelected(QComboBox* list, QLineEdit* text) {
    list->setCurrentIndex(kNoneItem);
    list->setEnabled(false);
    text->setEnabled(true);
}

void Option5Selected(const Form12aControls& c) {
    c.Text2->clear();
    c.Combo1->setCurrentIndex(kNoneItem);
    c.Combo1->setEnabled(false);
    c.Text2->setEnabled(false);
}

// Unlike the header, the terminator's None also unticks Check1, whose rule then sets the message
// list to none and disables it.
void Option6Selected(const Form12aControls& c) {
    c.Text3->clear();
    c.Combo7->setCurrentIndex(kNoneItem);
    c.Combo7->setEnabled(false);
    c.Check1->setCheckState(Qt::Unchecked);
    c.Text3->setEnabled(false);
}

// A partially checked state changes nothing.
void Check1Changed(const Form12aControls& c, Qt::CheckState state) {
    if (state == Qt::Checked) {
        c.Combo11->setCurrentIndex(kFirstMessageItem);
        c.Combo11->setEnabled(true);
    } else if (state == Qt::Unchecked) {
        c.Combo11->setCurrentIndex(kNoneItem);
        c.Combo11->setEnabled(false);
    }
}

// Any item but none is left alone. Combo11 is disabled here as well because, when Check1 is
// already unticked, no stateChanged fires to do it.
void Combo11Picked(const Form12aControls& c, int index) {
    if (index != kNoneItem) return;
    c.Check1->setCheckState(Qt::Unchecked);
    c.Combo11->setEnabled(false);
}

// The controls that one fixed-length box governs, either the barcode half or the quantity half.
struct FixedLengthHalf {
    QComboBox* length;
    QComboBox* filler;
    QButtonGroup* sides;
    QRadioButton* left;
    QRadioButton* right;
};

void FixedLengthChanged(const FixedLengthHalf& half, Qt::CheckState state) {
    if (state == Qt::Checked) {
        half.length->setCurrentIndex(kShortestLengthItem);
        half.length->setEnabled(true);
        half.filler->setEnabled(true);
        half.filler->setCurrentIndex(kFillerZeroItem);
        half.left->setEnabled(true);
        half.right->setEnabled(true);
        half.left->setChecked(true);
    } else if (state == Qt::Unchecked) {
        half.length->setCurrentIndex(kNoneItem);
        half.length->setEnabled(false);
        half.filler->setCurrentIndex(kNoneItem);
        half.filler->setEnabled(false);
        DeselectBoth(half.sides, half.left, half.right);
        half.left->setEnabled(false);
        half.right->setEnabled(false);
    }
}

// Records delivered before may be left out only where they stay: appended to, or in a file of
// their own. Replacing the output would lose them, so the box goes off and says why.
void SkipRepeatedAllowed(const Form12aControls& c) {
    // Option9 maps to Append; Check and Overwrite both map to Overwrite here.
    const bool earlierRecordsStay = SkipRepeatedAllowed(
        c.Option9->isChecked() ? ExistingFilePolicy::Append : ExistingFilePolicy::Overwrite,
        c.Check8->checkState() == Qt::Checked);
    const QString why =
        earlierRecordsStay
            ? QString()
            : QStringLiteral(
                  "Only with \"Append existing file on disk\" or \"A new file for each delivery\": "
                  "replacing the output would lose the records delivered before");
    c.Check10->setEnabled(earlierRecordsStay);
    c.Check10->setToolTip(why);
    c.Check10->setAccessibleDescription(why);
    // Dropping the tick re-fires this rule through Check10's own connection, and that second run
    // finds nothing left to change.
    if (!earlierRecordsStay) c.Check10->setCheckState(Qt::Unchecked);
}

template <typename Rule>
void OnSelected(QRadioButton* option, Rule rule) {
    QObject::connect(option, &QRadioButton::toggled, option, [rule](bool selected) {
        if (selected) rule();
    });
}

template <typename Rule>
void OnCheckState(QCheckBox* box, Rule rule) {
    QObject::connect(box, &QCheckBox::stateChanged, box,
                     [rule](int state) { rule(static_cast<Qt::CheckState>(state)); });
}

}  // namespace

void ConnectInterlocks(const Form12aControls& c) {
    OnSelected(c.Option1, [c] { CharacterModeSelected(c.Combo1, c.Text2); });
    OnSelected(c.Option2, [c] { StringModeSelected(c.Combo1, c.Text2); });
    OnSelected(c.Option5, [c] { Option5Selected(c); });
    OnSelected(c.Option4, [c] { CharacterModeSelected(c.Combo7, c.Text3); });
    OnSelected(c.Option3, [c] { StringModeSelected(c.Combo7, c.Text3); });
    OnSelected(c.Option6, [c] { Option6Selected(c); });

    OnCheckState(c.Check1, [c](Qt::CheckState state) { Check1Changed(c, state); });
    // A change of the current item covers both the user's pick and code setting the list;
    // re-picking the item already shown changes nothing, which no rule needs.
    QObject::connect(c.Combo11, &QComboBox::currentIndexChanged, c.Combo11,
                     [c](int index) { Combo11Picked(c, index); });

    const FixedLengthHalf barcode{c.Combo14, c.Combo9, c.BarcodeSideGroup, c.Option10, c.Option11};
    const FixedLengthHalf quantity{c.Combo13, c.Combo12, c.QuantitySideGroup, c.Option13, c.Option12};
    OnCheckState(c.Check3, [barcode](Qt::CheckState state) { FixedLengthChanged(barcode, state); });
    OnCheckState(c.Check4, [quantity](Qt::CheckState state) { FixedLengthChanged(quantity, state); });

    // Checked by a load too: a stored tick the policy does not allow is dropped.
    for (QRadioButton* policy : {c.Option7, c.Option8, c.Option9})
        QObject::connect(policy, &QRadioButton::toggled, policy, [c] { SkipRepeatedAllowed(c); });
    OnCheckState(c.Check8, [c](Qt::CheckState) { SkipRepeatedAllowed(c); });
    OnCheckState(c.Check10, [c](Qt::CheckState) { SkipRepeatedAllowed(c); });
    // Runs once now so Check10's enabled state, tooltip and tick match the controls as they stand.
    SkipRepeatedAllowed(c);
}

}  // namespace tallivo
