/*
 * Records accessibility events in one process-wide list while a TListening lives. Its constructor
 * empties the list, sets the object filter and, where Qt's platform headers are built in, puts
 * Listen in as Qt's update handler and switches accessibility on; the destructor undoes the last
 * two and clears the filter. Listen turns an event into a THeard, and Of picks from the list. List
 * and filter are shared, so two listening scopes must not overlap.
 */
#include "tests/support/AccessibilityListening.h"

#ifdef QYX_HAVE_QPA_ACCESSIBILITY
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>
#endif

namespace {

QObject* Listened = nullptr;

#ifdef QYX_HAVE_QPA_ACCESSIBILITY
QPlatformAccessibility* Platform() {
    return QGuiApplicationPrivate::platformIntegration()->accessibility();
}
#endif

void Listen(QAccessibleEvent* event) {
    if (Listened && event->object() != Listened)
        return;
    // Positions stay -1 for events that carry none, and a type without a case below is still
    // recorded by type and object.
    THeard h{event->type(), event->object(), -1, -1, {}, {}, {}};
    switch (event->type()) {
    case QAccessible::TextInserted: {
        auto* e = static_cast<QAccessibleTextInsertEvent*>(event);
        h.pos = e->changePosition();
        h.inserted = e->textInserted();
        break;
    }
    case QAccessible::TextRemoved: {
        auto* e = static_cast<QAccessibleTextRemoveEvent*>(event);
        h.pos = e->changePosition();
        h.removed = e->textRemoved();
        break;
    }
    case QAccessible::TextUpdated: {
        auto* e = static_cast<QAccessibleTextUpdateEvent*>(event);
        h.pos = e->changePosition();
        h.removed = e->textRemoved();
        h.inserted = e->textInserted();
        break;
    }
    case QAccessible::TextCaretMoved:
        h.pos = static_cast<QAccessibleTextCursorEvent*>(event)->cursorPosition();
        break;
    case QAccessible::TextSelectionChanged: {
        auto* e = static_cast<QAccessibleTextSelectionEvent*>(event);
        h.pos = e->selectionStart();
        h.end = e->selectionEnd();
        break;
    }
    case QAccessible::ValueChanged:
        h.value = static_cast<QAccessibleValueChangeEvent*>(event)->value();
        break;
    case QAccessible::NameChanged:
        // What a screen reader asking back at once gets.
        if (QAccessibleInterface* iface = event->accessibleInterface())
            h.value = iface->text(QAccessible::Name);
        break;
    default:
        break;
    }
    TListening::Heard().push_back(h);
}

} // namespace

std::vector<THeard>& TListening::Heard() {
    // Outlives the listening scope, so events can still be read after it ends, until the next
    // TListening clears them.
    static std::vector<THeard> heard;
    return heard;
}

TListening::TListening(QObject* object) {
    Heard().clear();
    Listened = object;
#ifdef QYX_HAVE_QPA_ACCESSIBILITY
    if (QPlatformAccessibility* platform = Platform()) {
        FAvailable = true;
        FOldHandler = QAccessible::installUpdateHandler(Listen);
        FWasActive = platform->isActive();
        // Qt passes no updates on while accessibility is inactive, so the handler alone would hear
        // nothing.
        platform->setActive(true);
    }
#endif
}

TListening::~TListening() {
#ifdef QYX_HAVE_QPA_ACCESSIBILITY
    if (FAvailable) {
        Platform()->setActive(FWasActive);
        QAccessible::installUpdateHandler(FOldHandler);
    }
#endif
    Listened = nullptr;
}

std::vector<THeard> TListening::Of(QAccessible::Event type, const QObject* object) {
    std::vector<THeard> found;
    // An object may be gone by now, so its pointer is compared and not followed.
    for (const THeard& h : Heard())
        if (h.type == type && (!object || h.object == object))
            found.push_back(h);
    return found;
}
