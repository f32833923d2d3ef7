/*
 * Sends every message box through show, which takes its answer from the first of these: a queued
 * answer, the auto answer, or a real QMessageBox. It logs each box with its answer. All state is
 * process-wide: the queue and the log are function-local statics, and the auto setting and the
 * hook are file statics. reset empties the queue and the log and turns auto-answering off, but
 * keeps the stored auto answer and the hook.
 */
#include "uikit/message_box.h"

#include <QMessageBox>

namespace tallivo {

namespace {
std::vector<MessageBox::Shown>& shownList() {
    static std::vector<MessageBox::Shown> list;
    return list;
}
bool autoAnswerOn = false;
MessageBox::Answer autoAnswer = MessageBox::Answer::Ok;
MessageBox::OpeningHook openingHook = nullptr;
}  // namespace

std::deque<MessageBox::Answer>& MessageBox::queued() {
    static std::deque<Answer> answers;
    return answers;
}

MessageBox::Answer MessageBox::show(QWidget* parent, const QString& text, const QString& title,
                                    Buttons buttons) {
    Answer answer;
    if (!queued().empty()) {
        answer = queued().front();
        queued().pop_front();
    } else if (autoAnswerOn) {
        // A box with only OK answers Ok under auto-answering, whatever auto answer was set.
        answer = buttons == Buttons::Ok ? Answer::Ok : autoAnswer;
    } else {
        // No icon, as every box of the system.
        QMessageBox box(QMessageBox::NoIcon, title, text,
                        buttons == Buttons::Ok ? QMessageBox::Ok : (QMessageBox::Yes | QMessageBox::No),
                        parent);
        // The hook runs before exec blocks waiting for the user.
        if (openingHook != nullptr) openingHook(title);
        const int result = box.exec();
        answer = result == QMessageBox::Yes  ? Answer::Yes
                 : result == QMessageBox::No ? Answer::No
                                             : Answer::Ok;
        // For a Yes/No box, any result other than Yes, such as the box being closed, counts as No.
        if (buttons == Buttons::YesNo && result != QMessageBox::Yes) answer = Answer::No;
    }
    // Logged in every branch, queued and automatic answers included.
    shownList().push_back({text, title, buttons, answer});
    return answer;
}

void MessageBox::setNextAnswer(Answer answer) {
    queued().push_back(answer);
}

void MessageBox::setOpeningHook(OpeningHook hook) {
    openingHook = hook;
}

void MessageBox::setAutoAnswer(bool on, Answer answer) {
    autoAnswerOn = on;
    autoAnswer = answer;
}

const std::vector<MessageBox::Shown>& MessageBox::shown() {
    return shownList();
}

void MessageBox::clearShown() {
    shownList().clear();
}

void MessageBox::reset() {
    queued().clear();
    shownList().clear();
    autoAnswerOn = false;
}

}  // namespace tallivo
