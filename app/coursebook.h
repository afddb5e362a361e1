#pragma once

#include <memory>

namespace quiz {
class TForm2;
}

namespace app {

class TForm1;
class TForm3;
class TForm5;

// The windows of one run, created once in this order and kept until the end.
class Coursebook {
public:
    // Creates TForm1, TForm2, TForm3 and TForm5; the main window stays hidden
    // and the title page's timer starts counting.
    Coursebook();
    ~Coursebook();
    Coursebook(const Coursebook&) = delete;
    Coursebook& operator=(const Coursebook&) = delete;

    TForm1* mainWindow() const { return form1_.get(); }
    quiz::TForm2* builderWindow() const { return form2_.get(); }
    TForm3* titlePage() const { return form3_.get(); }
    TForm5* authorWindow() const { return form5_.get(); }

    // Shows the title page modally; it returns once the page has closed and
    // the main window is up.
    void showTitlePage();

private:
    std::unique_ptr<TForm1> form1_;
    std::unique_ptr<quiz::TForm2> form2_;
    std::unique_ptr<TForm3> form3_;
    std::unique_ptr<TForm5> form5_;
};

// What has to happen before the application object exists: the browser
// engine refuses to run as root with its sandbox on, the fonts are chosen
// from the font configuration, and the browser engine's own log stays off
// the console unless COURSEBOOK_DEBUG is set.
void prepareEnvironment();
// Qt's own texts (file dialogs, edit menus) in Russian, from Qt's
// translations beside the Qt libraries; false, changing nothing, where they
// are missing. Call once the application object exists.
bool installQtTranslations();
// COURSEBOOK_DEBUG=1 asks for Qt's and the browser engine's diagnostics.
bool debugOutputWanted();

// The whole program: the title page, then the main window until it closes.
int runCoursebook(int argc, char** argv);

} // namespace app
