#pragma once

#include "accounts/sessionstate.h"
#include "testing/builder.h"
#include "testing/exchange.h"

#include <QDialog>
#include <QLineEdit>

#include <array>

class QLabel;

namespace quiz {

class OptionsPanel;

// A one-line edit that reports a mouse click.
class ClickableEdit : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

// The test builder window: turns a plain-text test source into a test file.
// While it is open, the chosen source's folder is the current directory.
class TForm2 : public QDialog {
    Q_OBJECT
public:
    explicit TForm2(accounts::SessionState& state, QWidget* parent = nullptr);

    void FormShow();
    void Edit9Change();
    void Edit10Click();
    void Button1Click();
    void Button2Click();
    void ExportAikenClick();
    void ExportGiftClick();
    void FormClose();

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showScratch();
    void exportTo(ExchangeFormat format);
    BuildResult buildOffThread(const std::string& source, const NewTestName& name,
                               BrokenQuestions brokenOnes);
    bool askLeaveOutBroken(const BuildResult& result);
    void offerSkippedList(const BuildResult& result);

    accounts::SessionState& state_;
    BuilderScratch scratch_;
    bool building_ = false; // a build runs off this thread
    QLineEdit* Edit9;
    ClickableEdit* Edit10;
    QLabel* Label1;
    OptionsPanel* options_;
    std::array<QLineEdit*, 8> scratchEdits_{};
};

} // namespace quiz
