#pragma once

#include "app/coursesearch.h"

#include <QDialog>
#include <QList>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace app {

// SearchDialog: the words to look for (SearchEdit) and the pages that hold
// them all (SearchResults), each with its title and a piece of its text. A
// page chosen closes the dialog and is to be opened; a lecture closed to the
// user is listed with the reason instead of its text and does not open.
class SearchDialog : public QDialog {
    Q_OBJECT
public:
    SearchDialog(CourseSearch& search, QWidget* parent);

    QLineEdit* edit() const { return SearchEdit; }
    QListWidget* results() const { return SearchResults; }
    const QList<SearchHit>& hits() const { return hits_; }

    // Looks again for what the edit holds: the user may have signed in, or
    // passed a test, since the last look.
    void refresh();

signals:
    // The page of a result (its path as the content items name pages) and
    // the words to highlight on it.
    void pageChosen(const QString& path, const QString& term);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void chooseResult(QListWidgetItem* item);

    CourseSearch& search_;
    QList<SearchHit> hits_;
    QLineEdit* SearchEdit;
    QListWidget* SearchResults;
    QLabel* SearchStatus;
    QPushButton* SearchOpen;
};

} // namespace app
