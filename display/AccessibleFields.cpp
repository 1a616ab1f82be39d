#include "display/AccessibleFields.h"

#include "display/CGauge.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>

namespace {

const char* const FieldNameProperty = "qyxFieldName";

class TValueFieldAccessible : public QAccessibleWidget {
public:
    explicit TValueFieldAccessible(QLabel* label)
        : QAccessibleWidget(label, QAccessible::StaticText) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name)
            return widget()->property(FieldNameProperty).toString();
        if (t == QAccessible::Value)
            return static_cast<QLabel*>(widget())->text().trimmed();
        return QAccessibleWidget::text(t);
    }
};

class TGaugeAccessible : public QAccessibleWidget {
public:
    explicit TGaugeAccessible(TCGauge* gauge)
        : QAccessibleWidget(gauge, QAccessible::ProgressBar) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return static_cast<TCGauge*>(widget())->ValueText();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* Factory(const QString&, QObject* object) {
    if (auto* gauge = qobject_cast<TCGauge*>(object))
        return new TGaugeAccessible(gauge);
    if (auto* label = qobject_cast<QLabel*>(object))
        if (label->property(FieldNameProperty).isValid())
            return new TValueFieldAccessible(label);
    return nullptr;
}

} // namespace

void InstallAccessibleFields() {
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    (void)installed;
}

void MarkValueField(QLabel* label, const QString& name) {
    InstallAccessibleFields();
    label->setProperty(FieldNameProperty, name);
    // A label that already had a text was asked for its interface then: drop that plain one.
    if (QAccessibleInterface* plain = QAccessible::queryAccessibleInterface(label))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(plain));
}

void NotifyValueChanged(QWidget* w, const QString& value) {
    InstallAccessibleFields();
    QAccessibleValueChangeEvent event(w, value);
    QAccessible::updateAccessibility(&event);
}
