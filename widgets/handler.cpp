/*
 * Runs handlers so that a std::exception escaping one is shown in the standard error box rather
 * than propagating further.
 */
#include "widgets/handler.h"

#include "widgets/dialogs.h"

#include <QWidget>

#include <exception>

namespace widgets {

namespace {

// Walks up the parent chain to the first widget and returns its top-level window; null when no
// ancestor is a widget.
QWidget* windowOf(QObject* owner) {
    for (QObject* o = owner; o != nullptr; o = o->parent()) {
        if (auto* w = qobject_cast<QWidget*>(o))
            return w->window();
    }
    return nullptr;
}

} // namespace

bool runHandler(QObject* owner, const std::function<void()>& handler) {
    try {
        handler();
        return true;
    } catch (const std::exception& e) {
        Dialogs::standardError(windowOf(owner), QString::fromUtf8(e.what()));
    }
    return false;
}

} // namespace widgets
