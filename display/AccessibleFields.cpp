#include "display/AccessibleFields.h"

#include "display/CGauge.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>

namespace {

const char* const FieldProperty = "qyxFieldName";
const char* const LampProperty = "qyxLamp";

QString Shown(const QWidget* w) {
    return static_cast<const QLabel*>(w)->text().trimmed();
}

// Qt's bridge to the desktop's bus carries a label's name and description, not its value.
class TValueFieldAccessible : public QAccessibleWidget {
public:
    explicit TValueFieldAccessible(QLabel* label)
        : QAccessibleWidget(label, QAccessible::StaticText) {}
    QString text(QAccessible::Text t) const override {
        switch (t) {
        case QAccessible::Name:
        case QAccessible::Value:
            return Shown(widget());
        case QAccessible::Description:
            return widget()->property(FieldProperty).toString();
        default:
            return QAccessibleWidget::text(t);
        }
    }
};

// A plain frame would be a "frame", which screen readers take for a window.
class TLampAccessible : public QAccessibleWidget {
public:
    explicit TLampAccessible(QWidget* lamp) : QAccessibleWidget(lamp, QAccessible::StaticText) {}
};

// The fill in percent of the gauge's range, as drawn. Screen readers work out a progress bar's
// percentage from the value over the range's width alone, so the range starts at zero.
class TGaugeAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit TGaugeAccessible(TCGauge* gauge)
        : QAccessibleWidget(gauge, QAccessible::ProgressBar) {}
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return Gauge()->ValueText();
        if (t == QAccessible::Description)
            return Gauge()->ShowsReading() ? QString() : Gauge()->ValueText();
        return QAccessibleWidget::text(t);
    }
    QVariant currentValue() const override { return Gauge()->PercentDone(); }
    void setCurrentValue(const QVariant&) override {} // it shows readings: nothing sets it
    QVariant maximumValue() const override { return 100; }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 1; }

private:
    const TCGauge* Gauge() const { return static_cast<const TCGauge*>(widget()); }
};

QAccessibleInterface* Factory(const QString&, QObject* object) {
    if (auto* gauge = qobject_cast<TCGauge*>(object))
        return new TGaugeAccessible(gauge);
    if (auto* label = qobject_cast<QLabel*>(object))
        if (label->property(FieldProperty).isValid())
            return new TValueFieldAccessible(label);
    if (object->isWidgetType() && object->property(LampProperty).isValid())
        return new TLampAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

// A widget that was asked for its interface before it was marked keeps the plain one: drop it.
void DropPlainInterface(QWidget* w) {
    if (QAccessibleInterface* plain = QAccessible::queryAccessibleInterface(w))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(plain));
}

} // namespace

void InstallAccessibleFields() {
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    (void)installed;
}

void MarkValueField(QLabel* label, const QString& what) {
    InstallAccessibleFields();
    label->setProperty(FieldProperty, what);
    DropPlainInterface(label);
}

void MarkLamp(QWidget* lamp) {
    InstallAccessibleFields();
    lamp->setProperty(LampProperty, true);
    DropPlainInterface(lamp);
}

void NotifyValueChanged(QWidget* w, const QString& value) {
    InstallAccessibleFields();
    QAccessibleValueChangeEvent event(w, value);
    QAccessible::updateAccessibility(&event);
}

void NotifyDescriptionChanged(QWidget* w) {
    InstallAccessibleFields();
    QAccessibleEvent event(w, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&event);
}
