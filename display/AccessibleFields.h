// What screen readers hear from the main display: each value field gives its name and its
// current text as value, each gauge its fill as text. A plain label offers only one of the two.
#pragma once

#include <QString>

class QLabel;
class QWidget;

// Makes the fields and gauges answer as above; called by both before they can be asked.
void InstallAccessibleFields();
// Names a label whose text is a value (the reading, the settings panel's fields).
void MarkValueField(QLabel* label, const QString& name);
// Tells assistive technology that a field's or gauge's value is now value.
void NotifyValueChanged(QWidget* w, const QString& value);
