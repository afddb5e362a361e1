#pragma once

#include "progress/analysis.h"
#include "widgets/screen.h"

#include <QAbstractTableModel>

#include <map>
#include <vector>

class QComboBox;
class QLabel;
class QSortFilterProxyModel;
class QTableView;

namespace progress {

struct Report;

// The analysis of one test as a table: "№", "Вопрос", "Ответов", "Верно, %",
// "A" ... "E", "Различение", "Замечание". The sort role gives numbers; the
// text role the cells' whole texts, as paper and files take them; the
// tooltip of "Вопрос" is the whole text, and those of "Различение" and
// "Замечание" say from how many attempts they are given.
class AnalysisModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kSortRole = Qt::UserRole;
    static constexpr int kTextRole = Qt::UserRole + 1;
    static constexpr int kQuestionColumn = 1;
    static constexpr int kAskedColumn = 2;
    static constexpr int kFirstAnswerColumn = 4;
    static constexpr int kDiscriminationColumn = 9;
    static constexpr int kColumns = 11;

    using QAbstractTableModel::QAbstractTableModel;

    // The texts are the test file's, by section: a row shows the one whose
    // hash it has.
    void setAnalysis(TestAnalysis analysis, const std::vector<platform::StoredText>& texts);
    const TestAnalysis& analysis() const { return analysis_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    TestAnalysis analysis_;
    std::vector<QString> texts_; // per row; null when the file no longer holds it
    std::vector<QString> flags_;
};

// The administrator's question analysis Panel9: the test and the attempts
// counted, the table, the summary above it, its exports and its paper.
class AnalysisScreen : public widgets::Screen {
    Q_OBJECT
public:
    explicit AnalysisScreen(QWidget* parent);

    // Reads the answers file once; the choices then work on what was read.
    void reload();

    void AnswersCsvButtonClick();
    void AnalysisCsvButtonClick();
    void AnalysisPdfButtonClick();
    void AnalysisPrintButtonClick();

signals:
    void backClicked();

private:
    int chosenTest() const;
    void refresh();
    Report report() const;

    AnswersLog log_;
    // Question texts read from the test files, per test, for this opening.
    std::map<int, std::vector<platform::StoredText>> texts_;
    AnalysisModel* model_;
    QSortFilterProxyModel* proxy_;
    QComboBox* AnalysisTest;
    QComboBox* AnalysisAttempts;
    QLabel* AnalysisSummary;
    QTableView* AnalysisGrid;
};

} // namespace progress
