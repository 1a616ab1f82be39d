// What screen readers hear from the main display, on the desktop's accessibility bus as well as
// in process. A value field (the reading, the settings panel's fields) is a label whose name is
// the text it shows and whose description says what the field is: screen readers speak a
// label's name, so the value must be there. A gauge offers its fill as a value from 0 to 100 %;
// a limit lamp is a label whose name holds its state ("Upper limit: exceeded").
#pragma once

#include <QString>

class QLabel;
class QWidget;

// Makes the fields, gauges and lamps answer as above; called by each before it can be asked.
void InstallAccessibleFields();
// Marks a label whose text is a value; what names the field becomes its description.
void MarkValueField(QLabel* label, const QString& what);
// Marks a limit lamp: its accessible name, set by the display, is what it says.
void MarkLamp(QWidget* lamp);
// Tells assistive technology that a gauge's value is now value. A value field's change needs no
// call: a label tells its new text as its new name.
void NotifyValueChanged(QWidget* w, const QString& value);
// Tells assistive technology that w's description changed.
void NotifyDescriptionChanged(QWidget* w);
