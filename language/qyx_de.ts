<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>About</name>
    <message>
        <source>QYX Control %1 · Licence: %2 · Port in use: %3</source>
        <translation>QYX Control %1 · Lizenz: %2 · Verwendeter Anschluss: %3</translation>
    </message>
</context>
<context>
    <name>AlarmRecord</name>
    <message>
        <source>Upper</source>
        <translation>Obere</translation>
    </message>
    <message>
        <source>Lower</source>
        <translation>Untere</translation>
    </message>
    <message>
        <source>Start	End	Limit	Limit value	Extreme	Extreme at	Port
</source>
        <translation>Beginn	Ende	Grenzwert	Grenzwert (Wert)	Extremwert	Extremwert um	Anschluss
</translation>
    </message>
    <message>
        <source>running</source>
        <translation>läuft</translation>
    </message>
</context>
<context>
    <name>EntryText</name>
    <message>
        <source>%1 is empty.
Please enter a whole number.</source>
        <translation>%1 ist leer.
Bitte eine ganze Zahl eingeben.</translation>
    </message>
    <message>
        <source>%1: &quot;%2&quot; is not a whole number.</source>
        <translation>%1: „%2“ ist keine ganze Zahl.</translation>
    </message>
</context>
<context>
    <name>LogFile</name>
    <message>
        <source>Cannot create file &quot;%1&quot;. %2</source>
        <translation>Die Datei „%1“ kann nicht angelegt werden. %2</translation>
    </message>
    <message>
        <source>Cannot write file &quot;%1&quot;. %2</source>
        <translation>Die Datei „%1“ kann nicht geschrieben werden. %2</translation>
    </message>
</context>
<context>
    <name>LogMemoAccessible</name>
    <message>
        <source>Log</source>
        <translation>Protokoll</translation>
    </message>
</context>
<context>
    <name>MainMenu</name>
    <message>
        <source>E&amp;xit</source>
        <translatorcomment>Begriffe (einheitlich verwenden): reading = Messwert; limit = Grenzwert (upper/lower limit = Obergrenze/Untergrenze); distance = Abstand; data output = Datenausgabe; hold = halten (Max hold = Max. halten); port = Anschluss; log = Protokoll; recording = Aufzeichnung; trend = Verlauf; setup = einstellen/Einstellungen. Texte in Anführungszeichen der Quelle (&quot;u&quot;, &quot;d&quot;) sind Befehlsbuchstaben des Sensors und bleiben. Führende und folgende Leerzeichen der Quelle bleiben erhalten.</translatorcomment>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>&amp;Execute</source>
        <translation>&amp;Ausführen</translation>
    </message>
    <message>
        <source>&amp;Calibration</source>
        <translation>&amp;Kalibrieren</translation>
    </message>
    <message>
        <source>&amp;Reset</source>
        <translation>&amp;Zurücksetzen</translation>
    </message>
    <message>
        <source>&amp;Log</source>
        <translation>&amp;Protokoll</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Starten</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Anhalten</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Leeren</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>&amp;Speichern</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>S&amp;chließen</translation>
    </message>
    <message>
        <source>Record to file...</source>
        <translation>In Datei aufzeichnen...</translation>
    </message>
    <message>
        <source>Stop recording</source>
        <translation>Aufzeichnung beenden</translation>
    </message>
    <message>
        <source>Alarms...</source>
        <translation>Alarme...</translation>
    </message>
    <message>
        <source>Trend</source>
        <translation>Verlauf</translation>
    </message>
    <message>
        <source>&amp;Setup</source>
        <translation>&amp;Einstellungen</translation>
    </message>
    <message>
        <source>Communication setup</source>
        <translation>Kommunikation einstellen</translation>
    </message>
    <message>
        <source>Monitor setup</source>
        <translation>Messung einstellen</translation>
    </message>
    <message>
        <source>Display setup</source>
        <translation>Anzeige einstellen</translation>
    </message>
    <message>
        <source>Clear Hold-data</source>
        <translation>Haltewerte löschen</translation>
    </message>
    <message>
        <source>&amp;Design</source>
        <translation>&amp;Gestaltung</translation>
    </message>
    <message>
        <source>Color</source>
        <translation>Farbe</translation>
    </message>
    <message>
        <source>Character</source>
        <translation>Schrift</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>Network port...</source>
        <translation>Netzwerkanschluss...</translation>
    </message>
</context>
<context>
    <name>MeasurementLog</name>
    <message>
        <source>It is recording now. May it be stopped?    </source>
        <translation>Die Aufzeichnung läuft. Soll sie angehalten werden?    </translation>
    </message>
    <message>
        <source> 停止確認</source>
        <translation> Anhalten bestätigen</translation>
    </message>
    <message>
        <source>Save the log before exiting?</source>
        <translation>Das Protokoll vor dem Beenden speichern?</translation>
    </message>
    <message>
        <source> QYX Log</source>
        <translation> QYX-Protokoll</translation>
    </message>
</context>
<context>
    <name>NoReplyBox</name>
    <message>
        <source>No responce from QY Sensor    </source>
        <translation>Keine Antwort vom QY-Sensor    </translation>
    </message>
    <message>
        <source>Communication error</source>
        <translation>Kommunikationsfehler</translation>
    </message>
</context>
<context>
    <name>PortTexts</name>
    <message>
        <source>To use this port, your user must be a member of the group that owns the device (log in again after joining it) or have an access rule for %1.</source>
        <translation>Um diesen Anschluss zu nutzen, muss Ihr Benutzer Mitglied der Gruppe sein, der das Gerät gehört (nach dem Beitritt neu anmelden), oder eine Zugriffsregel für %1 haben.</translation>
    </message>
    <message>
        <source>To use this port, your user must be a member of the group &quot;%1&quot; (log in again after joining it) or have an access rule for %2.</source>
        <translation>Um diesen Anschluss zu nutzen, muss Ihr Benutzer Mitglied der Gruppe „%1“ sein (nach dem Beitritt neu anmelden) oder eine Zugriffsregel für %2 haben.</translation>
    </message>
    <message>
        <source>%1 is the system console; it is not used for the sensor</source>
        <translation>%1 ist die Systemkonsole; sie wird nicht für den Sensor verwendet</translation>
    </message>
    <message>
        <source>%1 is in use by another program (pid %2)</source>
        <translation>%1 wird von einem anderen Programm verwendet (PID %2)</translation>
    </message>
    <message>
        <source>%1 is in use by %2 (pid %3)</source>
        <translation>%1 wird von %2 verwendet (PID %3)</translation>
    </message>
    <message>
        <source>%1 is held exclusively by another program</source>
        <translation>%1 ist von einem anderen Programm exklusiv belegt</translation>
    </message>
    <message>
        <source>%1 is still marked for exclusive use by a program that has ended; restart the program that holds the terminal&apos;s other end to clear the mark</source>
        <translation>%1 ist noch von einem beendeten Programm als exklusiv belegt markiert; starten Sie das Programm neu, das das andere Ende des Terminals hält, um die Markierung aufzuheben</translation>
    </message>
    <message>
        <source>%1 is still marked for exclusive use by a program that has ended; restart %2 (pid %3), which holds the terminal&apos;s other end, to clear the mark</source>
        <translation>%1 ist noch von einem beendeten Programm als exklusiv belegt markiert; starten Sie %2 (PID %3) neu, das das andere Ende des Terminals hält, um die Markierung aufzuheben</translation>
    </message>
    <message>
        <source>the program</source>
        <translation>das Programm</translation>
    </message>
    <message>
        <source>Driver: %1</source>
        <translation>Treiber: %1</translation>
    </message>
    <message>
        <source>Manufacturer: %1</source>
        <translation>Hersteller: %1</translation>
    </message>
    <message>
        <source>Product: %1</source>
        <translation>Produkt: %1</translation>
    </message>
    <message>
        <source>Serial: %1</source>
        <translation>Seriennummer: %1</translation>
    </message>
    <message>
        <source>Link: %1</source>
        <translation>Verknüpfung: %1</translation>
    </message>
    <message>
        <source>Connection refused</source>
        <translation>Verbindung abgelehnt</translation>
    </message>
    <message>
        <source>Connection timed out</source>
        <translation>Zeitüberschreitung der Verbindung</translation>
    </message>
    <message>
        <source>No such file or directory</source>
        <translation>Datei oder Verzeichnis nicht gefunden</translation>
    </message>
    <message>
        <source>Permission denied</source>
        <translation>Keine Berechtigung</translation>
    </message>
    <message>
        <source>Device or resource busy</source>
        <translation>Gerät oder Ressource belegt</translation>
    </message>
    <message>
        <source>No route to host</source>
        <translation>Keine Route zum Rechner</translation>
    </message>
    <message>
        <source>Network is unreachable</source>
        <translation>Netzwerk nicht erreichbar</translation>
    </message>
    <message>
        <source>Name or service not known</source>
        <translation>Name oder Dienst nicht bekannt</translation>
    </message>
    <message>
        <source>Temporary failure in name resolution</source>
        <translation>Vorübergehender Fehler bei der Namensauflösung</translation>
    </message>
    <message>
        <source>Non-recoverable failure in name resolution</source>
        <translation>Nicht behebbarer Fehler bei der Namensauflösung</translation>
    </message>
    <message>
        <source>%1 baud</source>
        <translation>%1 Baud</translation>
    </message>
    <message>
        <source>%1 data bits</source>
        <translation>%1 Datenbits</translation>
    </message>
    <message>
        <source>no parity</source>
        <translation>keine Parität</translation>
    </message>
    <message>
        <source>odd parity</source>
        <translation>ungerade Parität</translation>
    </message>
    <message>
        <source>even parity</source>
        <translation>gerade Parität</translation>
    </message>
    <message>
        <source>mark parity</source>
        <translation>Mark-Parität</translation>
    </message>
    <message>
        <source>space parity</source>
        <translation>Space-Parität</translation>
    </message>
    <message>
        <source>parity %1</source>
        <translation>Parität %1</translation>
    </message>
    <message>
        <source>1 stop bit</source>
        <translation>1 Stoppbit</translation>
    </message>
    <message>
        <source>2 stop bits</source>
        <translation>2 Stoppbits</translation>
    </message>
    <message>
        <source>1.5 stop bits</source>
        <translation>1,5 Stoppbits</translation>
    </message>
    <message>
        <source>stop size %1</source>
        <translation>Stoppbitlänge %1</translation>
    </message>
    <message>
        <source>no flow control</source>
        <translation>keine Flusssteuerung</translation>
    </message>
    <message>
        <source>XON/XOFF flow control</source>
        <translation>XON/XOFF-Flusssteuerung</translation>
    </message>
    <message>
        <source>hardware flow control</source>
        <translation>Hardware-Flusssteuerung</translation>
    </message>
    <message>
        <source>flow control %1</source>
        <translation>Flusssteuerung %1</translation>
    </message>
    <message>
        <source>%1 is not Comm device.</source>
        <translation>%1 ist kein serieller Anschluss.</translation>
    </message>
    <message>
        <source>this is not a network port name</source>
        <translation>dies ist kein Name eines Netzwerkanschlusses</translation>
    </message>
    <message>
        <source>timed out after %1 s</source>
        <translation>Zeitüberschreitung nach %1 s</translation>
    </message>
    <message>
        <source>the server closed the connection</source>
        <translation>der Server hat die Verbindung beendet</translation>
    </message>
    <message>
        <source>the server refused COM-PORT-OPTION: it does not let the program set the line</source>
        <translation>der Server hat COM-PORT-OPTION abgelehnt: er lässt das Programm die Leitung nicht einstellen</translation>
    </message>
    <message>
        <source>the server refused %1 (it answered %2)</source>
        <translation>der Server hat %1 abgelehnt (er antwortete %2)</translation>
    </message>
    <message>
        <source>the server refused %1 (its answer could not be read)</source>
        <translation>der Server hat %1 abgelehnt (seine Antwort war nicht lesbar)</translation>
    </message>
</context>
<context>
    <name>Program</name>
    <message>
        <source>You can execute 4 programs in same time. </source>
        <translation>Es können höchstens 4 Programme gleichzeitig laufen. </translation>
    </message>
</context>
<context>
    <name>RecoveryFile</name>
    <message>
        <source>The program was ended by a signal and kept its unsaved log text in %1:
%2</source>
        <translation>Das Programm wurde durch ein Signal beendet und hat den ungespeicherten Protokolltext in %1 aufbewahrt:
%2</translation>
    </message>
</context>
<context>
    <name>SensorMode</name>
    <message>
        <source>Average data mode</source>
        <translation>Mittelwertmodus</translation>
    </message>
    <message>
        <source>Real data mode</source>
        <translation>Echtwertmodus</translation>
    </message>
    <message>
        <source>IB monitor mode</source>
        <translation>IB-Monitor-Modus</translation>
    </message>
    <message>
        <source>Avg. data output</source>
        <translation>Mittelwerte</translation>
    </message>
    <message>
        <source>Actual data output</source>
        <translation>Echtwerte</translation>
    </message>
    <message>
        <source>IB monitor</source>
        <translation>IB-Monitor</translation>
    </message>
</context>
<context>
    <name>StartupPort</name>
    <message>
        <source>Cant open </source>
        <translation>Kann nicht geöffnet werden: </translation>
    </message>
    <message>
        <source>Retry transfer setup.    </source>
        <translation>Bitte die Kommunikation neu einstellen.    </translation>
    </message>
    <message>
        <source>Transfer error</source>
        <translation>Übertragungsfehler</translation>
    </message>
</context>
<context>
    <name>TAlarmSetupDlg</name>
    <message>
        <source>Alarms</source>
        <translation>Alarme</translation>
    </message>
    <message>
        <source>&amp;Limit alarms on</source>
        <translation>&amp;Grenzwertalarme ein</translation>
    </message>
    <message>
        <source>Desktop &amp;notification</source>
        <translation>Desktop-&amp;Benachrichtigung</translation>
    </message>
    <message>
        <source>&amp;Sound at the start</source>
        <translation>&amp;Ton bei Beginn</translation>
    </message>
    <message>
        <source>A program run at each alarm&apos;s start and end is set in the settings file: [ALARM] COMMAND= and ARG1=, ARG2=, ...</source>
        <translation>Ein Programm, das bei Beginn und Ende jedes Alarms läuft, wird in der Einstellungsdatei festgelegt: [ALARM] COMMAND= und ARG1=, ARG2=, ...</translation>
    </message>
    <message>
        <source>&amp;Minimum duration:</source>
        <translation>&amp;Mindestdauer:</translation>
    </message>
    <message>
        <source>&amp;Hysteresis:</source>
        <translation>&amp;Hysterese:</translation>
    </message>
</context>
<context>
    <name>TAlarms</name>
    <message>
        <source>highest</source>
        <translation>Höchstwert</translation>
    </message>
    <message>
        <source>lowest</source>
        <translation>Tiefstwert</translation>
    </message>
    <message>
        <source>%1 limit exceeded: %2 (limit %3)%4</source>
        <translation>%1 Grenze überschritten: %2 (Grenzwert %3)%4</translation>
    </message>
    <message>
        <source>Since %1; %2 at %3</source>
        <translation>Seit %1; %2 um %3</translation>
    </message>
    <message>
        <source>%1 limit: back within limits%2</source>
        <translation>%1 Grenze: wieder innerhalb der Grenzwerte%2</translation>
    </message>
    <message>
        <source>From %1 to %2; %3 %4 at %5</source>
        <translation>Von %1 bis %2; %3 %4 um %5</translation>
    </message>
</context>
<context>
    <name>TAlarmsWindow</name>
    <message>
        <source>Alarms</source>
        <translation>Alarme</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Beginn</translation>
    </message>
    <message>
        <source>End</source>
        <translation>Ende</translation>
    </message>
    <message>
        <source>Limit</source>
        <translation>Grenzwert</translation>
    </message>
    <message>
        <source>Limit value</source>
        <translation>Grenzwert (Wert)</translation>
    </message>
    <message>
        <source>Extreme</source>
        <translation>Extremwert</translation>
    </message>
    <message>
        <source>Extreme at</source>
        <translation>Extremwert um</translation>
    </message>
    <message>
        <source>Copy as text</source>
        <translation>Als Text kopieren</translation>
    </message>
    <message>
        <source>Save as CSV...</source>
        <translation>Als CSV speichern...</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>running</source>
        <translation>läuft</translation>
    </message>
    <message>
        <source>Save the alarms</source>
        <translation>Alarme speichern</translation>
    </message>
    <message>
        <source>CSV file (*.csv)</source>
        <translation>CSV-Datei (*.csv)</translation>
    </message>
</context>
<context>
    <name>TCGauge</name>
    <message>
        <source>no reading</source>
        <translation>kein Messwert</translation>
    </message>
</context>
<context>
    <name>TColSetDlg</name>
    <message>
        <source> Color setup</source>
        <translation> Farben einstellen</translation>
    </message>
    <message>
        <source>Click a part of the main window to change its color.</source>
        <translation>Klicken Sie auf einen Teil des Hauptfensters, um seine Farbe zu ändern.</translation>
    </message>
    <message>
        <source>Finish changing colors</source>
        <translation>Farbänderung beenden</translation>
    </message>
</context>
<context>
    <name>TCommSetup</name>
    <message>
        <source>The port %1 cannot be opened: %2.</source>
        <translation>Der Anschluss %1 kann nicht geöffnet werden: %2.</translation>
    </message>
</context>
<context>
    <name>TFixedDialog</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>TFntSetDlg</name>
    <message>
        <source> Character setup</source>
        <translation> Schrift einstellen</translation>
    </message>
    <message>
        <source>White out of buckground</source>
        <translation>Hintergrund weiß</translation>
    </message>
    <message>
        <source>Style setup</source>
        <translation>Schriftstil einstellen</translation>
    </message>
    <message>
        <source>Finish</source>
        <translation>Fertig</translation>
    </message>
</context>
<context>
    <name>THelp</name>
    <message>
        <source>QYX Control Help</source>
        <translation>QYX Control – Hilfe</translation>
    </message>
</context>
<context>
    <name>THsetupDlg</name>
    <message>
        <source> QYX display setup</source>
        <translation> QYX-Anzeige einstellen</translation>
    </message>
    <message>
        <source>Log interval (ms)</source>
        <translation>Protokollintervall (ms)</translation>
    </message>
    <message>
        <source> Display data form </source>
        <translation> Anzeigeform </translation>
    </message>
    <message>
        <source>Volts</source>
        <translation>Volt</translation>
    </message>
    <message>
        <source>Receiving data</source>
        <translation>Empfangsdaten</translation>
    </message>
    <message>
        <source> Display mode </source>
        <translation> Anzeigemodus </translation>
    </message>
    <message>
        <source>Real data</source>
        <translation>Echtwert</translation>
    </message>
    <message>
        <source>Max hold</source>
        <translation>Max. halten</translation>
    </message>
    <message>
        <source>Min hold</source>
        <translation>Min. halten</translation>
    </message>
    <message>
        <source>The log interval is empty.
Please enter a whole number of milliseconds.</source>
        <translation>Das Protokollintervall ist leer.
Bitte eine ganze Zahl von Millisekunden eingeben.</translation>
    </message>
    <message>
        <source>The log interval &quot;%1&quot; is not a whole number.</source>
        <translation>Das Protokollintervall „%1“ ist keine ganze Zahl.</translation>
    </message>
    <message>
        <source>A log interval of %1 ms is out of range.
Please enter from %2 to %3 ms.</source>
        <translation>Ein Protokollintervall von %1 ms liegt außerhalb des Bereichs.
Bitte %2 bis %3 ms eingeben.</translation>
    </message>
</context>
<context>
    <name>TLogForm</name>
    <message>
        <source> QYX Log</source>
        <translation> QYX-Protokoll</translation>
    </message>
</context>
<context>
    <name>TLogMemo</name>
    <message>
        <source>&amp;Undo</source>
        <translation>&amp;Rückgängig</translation>
    </message>
    <message>
        <source>&amp;Redo</source>
        <translation>&amp;Wiederholen</translation>
    </message>
    <message>
        <source>Cu&amp;t</source>
        <translation>&amp;Ausschneiden</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Kopieren</translation>
    </message>
    <message>
        <source>&amp;Paste</source>
        <translation>&amp;Einfügen</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Alles auswählen</translation>
    </message>
</context>
<context>
    <name>TMainDisplay</name>
    <message>
        <source>: exceeded</source>
        <translation>: überschritten</translation>
    </message>
    <message>
        <source>: within</source>
        <translation>: eingehalten</translation>
    </message>
    <message>
        <source>Reading</source>
        <translation>Messwert</translation>
    </message>
    <message>
        <source>Upper gauge</source>
        <translation>Obere Balkenanzeige</translation>
    </message>
    <message>
        <source>Lower gauge</source>
        <translation>Untere Balkenanzeige</translation>
    </message>
    <message>
        <source>[ Setup condition ]</source>
        <translation>[ Einstellungen ]</translation>
    </message>
    <message>
        <source> Threshold </source>
        <translation> Grenzwerte </translation>
    </message>
    <message>
        <source>Upper limit</source>
        <translation>Obergrenze</translation>
    </message>
    <message>
        <source>Lower limit</source>
        <translation>Untergrenze</translation>
    </message>
    <message>
        <source> Operation mode </source>
        <translation> Betriebsart </translation>
    </message>
    <message>
        <source> Setting distance </source>
        <translation> Abstand </translation>
    </message>
    <message>
        <source> Display update interval </source>
        <translation> Anzeigeintervall </translation>
    </message>
    <message>
        <source>Upper limit, V</source>
        <translation>Obergrenze, V</translation>
    </message>
    <message>
        <source>Lower limit, V</source>
        <translation>Untergrenze, V</translation>
    </message>
    <message>
        <source>Operation mode</source>
        <translation>Betriebsart</translation>
    </message>
    <message>
        <source>Setting distance, mm</source>
        <translation>Abstand, mm</translation>
    </message>
    <message>
        <source>Display update interval, ms</source>
        <translation>Anzeigeintervall, ms</translation>
    </message>
    <message>
        <source>Upper limit: no reading</source>
        <translation>Obergrenze: kein Messwert</translation>
    </message>
    <message>
        <source>Lower limit: no reading</source>
        <translation>Untergrenze: kein Messwert</translation>
    </message>
</context>
<context>
    <name>TMainForm</name>
    <message>
        <source> – %1 disconnected</source>
        <translation> – %1 getrennt</translation>
    </message>
</context>
<context>
    <name>TMsetupDlg</name>
    <message>
        <source> QYX monitor setup</source>
        <translation> QYX-Messung einstellen</translation>
    </message>
    <message>
        <source> Operation mode &quot;u&quot; </source>
        <translation> Betriebsart „u“ </translation>
    </message>
    <message>
        <source>Distance to target &quot;d&quot; (mm)</source>
        <translation>Abstand zum Ziel „d“ (mm)</translation>
    </message>
    <message>
        <source>Data output interval &quot;v&quot; (ms)</source>
        <translation>Ausgabeintervall „v“ (ms)</translation>
    </message>
    <message>
        <source>Data output &quot;t&quot;</source>
        <translation>Datenausgabe „t“</translation>
    </message>
    <message>
        <source> Voltage comparison output </source>
        <translation> Spannungsvergleich </translation>
    </message>
    <message>
        <source>Enabling voltage setting range &quot;e&quot;</source>
        <translation>Spannungsbereich prüfen „e“</translation>
    </message>
    <message>
        <source>Lower limit &quot;b&quot; (V)</source>
        <translation>Untergrenze „b“ (V)</translation>
    </message>
    <message>
        <source>Upper limit &quot;a&quot; (V)</source>
        <translation>Obergrenze „a“ (V)</translation>
    </message>
    <message>
        <source>in IB monitor mode</source>
        <translation>im IB-Monitor-Modus</translation>
    </message>
    <message>
        <source>at a distance of %1 mm</source>
        <translation>bei einem Abstand von %1 mm</translation>
    </message>
    <message>
        <source>%1: %2 V is out of range.
The sensor takes limits from %3 V to %4 V %5.</source>
        <translation>%1: %2 V liegt außerhalb des Bereichs.
Der Sensor nimmt Grenzwerte von %3 V bis %4 V %5 an.</translation>
    </message>
</context>
<context>
    <name>TNetPortDlg</name>
    <message>
        <source> QYX network port</source>
        <translation> QYX-Netzwerkanschluss</translation>
    </message>
    <message>
        <source>&amp;Host</source>
        <translation>&amp;Host</translation>
    </message>
    <message>
        <source>&amp;Port</source>
        <translation>&amp;Port</translation>
    </message>
    <message>
        <source> Connection </source>
        <translation> Verbindung </translation>
    </message>
    <message>
        <source>Raw TCP (the server sets the line)</source>
        <translation>Reines TCP (Server stellt Leitung ein)</translation>
    </message>
    <message>
        <source>RFC 2217 (the program sets 19200 8N1)</source>
        <translation>RFC 2217 (Programm stellt 19200 8N1 ein)</translation>
    </message>
    <message>
        <source>Enter the server&apos;s host name or address</source>
        <translation>Hostname oder Adresse des Servers eingeben</translation>
    </message>
    <message>
        <source>Port name: %1</source>
        <translation>Anschluss: %1</translation>
    </message>
</context>
<context>
    <name>TRecordingMenu</name>
    <message>
        <source>Record to file</source>
        <translation>In Datei aufzeichnen</translation>
    </message>
    <message>
        <source>CSV files (*.csv);;All files (*)</source>
        <translation>CSV-Dateien (*.csv);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source> – recording %1</source>
        <translation> – Aufzeichnung in %1</translation>
    </message>
    <message>
        <source>Cannot record to %1: %2</source>
        <translation>Aufzeichnung in %1 nicht möglich: %2</translation>
    </message>
    <message>
        <source>The recording %1 may be incomplete: %2</source>
        <translation>Die Aufzeichnung %1 ist möglicherweise unvollständig: %2</translation>
    </message>
    <message>
        <source>Recording stopped: cannot write %1: %2</source>
        <translation>Aufzeichnung angehalten: %1 kann nicht geschrieben werden: %2</translation>
    </message>
</context>
<context>
    <name>TSetupDlg</name>
    <message>
        <source> QYX communication setup</source>
        <translation> QYX-Kommunikation einstellen</translation>
    </message>
    <message>
        <source>Port No.</source>
        <translation>Anschluss</translation>
    </message>
</context>
<context>
    <name>TTrendPlot</name>
    <message>
        <source>No readings yet</source>
        <translation>Noch keine Messwerte</translation>
    </message>
</context>
<context>
    <name>TTrendStatsPanel</name>
    <message>
        <source>Readings</source>
        <translation>Messwerte</translation>
    </message>
    <message>
        <source>Mean</source>
        <translation>Mittelwert</translation>
    </message>
    <message>
        <source>Std deviation</source>
        <translation>Standardabweichung</translation>
    </message>
    <message>
        <source>Minimum</source>
        <translation>Minimum</translation>
    </message>
    <message>
        <source>  at</source>
        <translation>  um</translation>
    </message>
    <message>
        <source>Maximum</source>
        <translation>Maximum</translation>
    </message>
    <message>
        <source>Within limits</source>
        <translation>Innerhalb der Grenzwerte</translation>
    </message>
    <message>
        <source>Over range</source>
        <translation>Bereichsüberschreitung</translation>
    </message>
    <message>
        <source>No data output</source>
        <translation>Keine Datenausgabe</translation>
    </message>
    <message>
        <source>No connection</source>
        <translation>Keine Verbindung</translation>
    </message>
    <message>
        <source>	Window	</source>
        <translation>	Fenster	</translation>
    </message>
    <message>
        <source>Statistics</source>
        <translation>Statistik</translation>
    </message>
    <message>
        <source>Window</source>
        <translation>Fenster</translation>
    </message>
    <message>
        <source>Since start</source>
        <translation>Seit Start</translation>
    </message>
    <message>
        <source>Clear statistics</source>
        <translation>Statistik löschen</translation>
    </message>
    <message>
        <source>Copy statistics</source>
        <translation>Statistik kopieren</translation>
    </message>
    <message>
        <source>Since </source>
        <translation>Seit </translation>
    </message>
</context>
<context>
    <name>TTrendWindow</name>
    <message>
        <source>no data output</source>
        <translation>keine Datenausgabe</translation>
    </message>
    <message>
        <source>no connection</source>
        <translation>keine Verbindung</translation>
    </message>
    <message>
        <source>Trend</source>
        <translation>Verlauf</translation>
    </message>
    <message>
        <source>1 min</source>
        <translation>1 min</translation>
    </message>
    <message>
        <source>10 min</source>
        <translation>10 min</translation>
    </message>
    <message>
        <source>1 h</source>
        <translation>1 h</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Alles</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Anhalten</translation>
    </message>
    <message>
        <source>Reset view</source>
        <translation>Ansicht zurücksetzen</translation>
    </message>
    <message>
        <source>Export PNG...</source>
        <translation>Als PNG exportieren...</translation>
    </message>
    <message>
        <source>Export CSV...</source>
        <translation>Als CSV exportieren...</translation>
    </message>
    <message>
        <source>Current</source>
        <translation>Aktuell</translation>
    </message>
    <message>
        <source>Minimum</source>
        <translation>Minimum</translation>
    </message>
    <message>
        <source>Maximum</source>
        <translation>Maximum</translation>
    </message>
    <message>
        <source>Resume</source>
        <translation>Fortsetzen</translation>
    </message>
    <message>
        <source>Cannot make the picture for &quot;%1&quot;.</source>
        <translation>Das Bild für „%1“ kann nicht erstellt werden.</translation>
    </message>
    <message>
        <source>PNG picture (*.png)</source>
        <translation>PNG-Bild (*.png)</translation>
    </message>
    <message>
        <source>CSV file (*.csv)</source>
        <translation>CSV-Datei (*.csv)</translation>
    </message>
    <message>
        <source>Export the plot</source>
        <translation>Diagramm exportieren</translation>
    </message>
    <message>
        <source>Export the visible readings</source>
        <translation>Sichtbare Messwerte exportieren</translation>
    </message>
</context>
</TS>
