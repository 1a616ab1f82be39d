<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja">
<context>
    <name>About</name>
    <message>
        <source>QYX Control %1 · Licence: %2 · Port in use: %3</source>
        <translation>QYX Control %1 · ライセンス: %2 · 使用中のポート: %3</translation>
    </message>
</context>
<context>
    <name>AlarmRecord</name>
    <message>
        <source>Upper</source>
        <translation>上限</translation>
    </message>
    <message>
        <source>Lower</source>
        <translation>下限</translation>
    </message>
    <message>
        <source>Start	End	Limit	Limit value	Extreme	Extreme at	Port
</source>
        <translation>開始	終了	限界値	限界値の値	極値	極値の時刻	ポート
</translation>
    </message>
    <message>
        <source>running</source>
        <translation>継続中</translation>
    </message>
</context>
<context>
    <name>EntryText</name>
    <message>
        <source>%1 is empty.
Please enter a whole number.</source>
        <translation>%1 が空です。
整数を入力してください。</translation>
    </message>
    <message>
        <source>%1: &quot;%2&quot; is not a whole number.</source>
        <translation>%1: 「%2」は整数ではありません。</translation>
    </message>
</context>
<context>
    <name>LogFile</name>
    <message>
        <source>Cannot create file &quot;%1&quot;. %2</source>
        <translation>ファイル「%1」を作成できません。%2</translation>
    </message>
    <message>
        <source>Cannot write file &quot;%1&quot;. %2</source>
        <translation>ファイル「%1」に書き込めません。%2</translation>
    </message>
</context>
<context>
    <name>LogMemoAccessible</name>
    <message>
        <source>Log</source>
        <translation>ログ</translation>
    </message>
</context>
<context>
    <name>MainMenu</name>
    <message>
        <source>E&amp;xit</source>
        <translatorcomment>用語 (統一して使う): reading = 測定値; limit = 限界値 (upper/lower limit = 上限値/下限値); distance = 距離; data output = データ出力; hold = ホールド (Max hold = 最大値ホールド); port = ポート; log = ログ; recording = 記録; trend = トレンド; setup = 設定。原文の引用符内の文字 (&quot;u&quot;, &quot;d&quot;) はセンサのコマンド文字なのでそのまま残す。原文の先頭・末尾の空白は残す。</translatorcomment>
        <translation>終了(&amp;X)</translation>
    </message>
    <message>
        <source>&amp;Execute</source>
        <translation>実行(&amp;E)</translation>
    </message>
    <message>
        <source>&amp;Calibration</source>
        <translation>校正(&amp;C)</translation>
    </message>
    <message>
        <source>&amp;Reset</source>
        <translation>リセット(&amp;R)</translation>
    </message>
    <message>
        <source>&amp;Log</source>
        <translation>ログ(&amp;L)</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>開始</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>クリア</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>保存(&amp;S)</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>閉じる(&amp;C)</translation>
    </message>
    <message>
        <source>Record to file...</source>
        <translation>ファイルに記録...</translation>
    </message>
    <message>
        <source>Stop recording</source>
        <translation>記録を停止</translation>
    </message>
    <message>
        <source>Alarms...</source>
        <translation>アラーム...</translation>
    </message>
    <message>
        <source>Trend</source>
        <translation>トレンド</translation>
    </message>
    <message>
        <source>&amp;Setup</source>
        <translation>設定(&amp;S)</translation>
    </message>
    <message>
        <source>Communication setup</source>
        <translation>通信設定</translation>
    </message>
    <message>
        <source>Monitor setup</source>
        <translation>モニタ設定</translation>
    </message>
    <message>
        <source>Display setup</source>
        <translation>表示設定</translation>
    </message>
    <message>
        <source>Clear Hold-data</source>
        <translation>ホールド値をクリア</translation>
    </message>
    <message>
        <source>&amp;Design</source>
        <translation>デザイン(&amp;D)</translation>
    </message>
    <message>
        <source>Color</source>
        <translation>色</translation>
    </message>
    <message>
        <source>Character</source>
        <translation>文字</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>ヘルプ(&amp;H)</translation>
    </message>
    <message>
        <source>Network port...</source>
        <translation>ネットワークポート...</translation>
    </message>
</context>
<context>
    <name>MeasurementLog</name>
    <message>
        <source>It is recording now. May it be stopped?    </source>
        <translation>現在記録中です。停止してもよろしいですか?    </translation>
    </message>
    <message>
        <source> 停止確認</source>
        <translation> 停止確認</translation>
    </message>
    <message>
        <source>Save the log before exiting?</source>
        <translation>終了する前にログを保存しますか?</translation>
    </message>
    <message>
        <source> QYX Log</source>
        <translation> QYX ログ</translation>
    </message>
</context>
<context>
    <name>NoReplyBox</name>
    <message>
        <source>No responce from QY Sensor    </source>
        <translation>QY センサから応答がありません    </translation>
    </message>
    <message>
        <source>Communication error</source>
        <translation>通信エラー</translation>
    </message>
</context>
<context>
    <name>PortTexts</name>
    <message>
        <source>To use this port, your user must be a member of the group that owns the device (log in again after joining it) or have an access rule for %1.</source>
        <translation>このポートを使うには、ユーザーがデバイスを所有するグループのメンバーであるか (参加後は再ログインしてください)、%1 へのアクセス規則が必要です。</translation>
    </message>
    <message>
        <source>To use this port, your user must be a member of the group &quot;%1&quot; (log in again after joining it) or have an access rule for %2.</source>
        <translation>このポートを使うには、ユーザーがグループ「%1」のメンバーであるか (参加後は再ログインしてください)、%2 へのアクセス規則が必要です。</translation>
    </message>
    <message>
        <source>%1 is the system console; it is not used for the sensor</source>
        <translation>%1 はシステムコンソールです。センサには使用しません</translation>
    </message>
    <message>
        <source>%1 is in use by another program (pid %2)</source>
        <translation>%1 は別のプログラムが使用中です (PID %2)</translation>
    </message>
    <message>
        <source>%1 is in use by %2 (pid %3)</source>
        <translation>%1 は %2 が使用中です (PID %3)</translation>
    </message>
    <message>
        <source>%1 is held exclusively by another program</source>
        <translation>%1 は別のプログラムが排他的に使用しています</translation>
    </message>
    <message>
        <source>%1 is still marked for exclusive use by a program that has ended; restart the program that holds the terminal&apos;s other end to clear the mark</source>
        <translation>%1 は終了したプログラムによって排他使用の印が付いたままです。印を解除するには、端末の反対側を保持しているプログラムを再起動してください</translation>
    </message>
    <message>
        <source>%1 is still marked for exclusive use by a program that has ended; restart %2 (pid %3), which holds the terminal&apos;s other end, to clear the mark</source>
        <translation>%1 は終了したプログラムによって排他使用の印が付いたままです。印を解除するには、端末の反対側を保持している %2 (PID %3) を再起動してください</translation>
    </message>
    <message>
        <source>the program</source>
        <translation>プログラム</translation>
    </message>
    <message>
        <source>Driver: %1</source>
        <translation>ドライバ: %1</translation>
    </message>
    <message>
        <source>Manufacturer: %1</source>
        <translation>メーカー: %1</translation>
    </message>
    <message>
        <source>Product: %1</source>
        <translation>製品: %1</translation>
    </message>
    <message>
        <source>Serial: %1</source>
        <translation>シリアル番号: %1</translation>
    </message>
    <message>
        <source>Link: %1</source>
        <translation>リンク: %1</translation>
    </message>
    <message>
        <source>Connection refused</source>
        <translation>接続が拒否されました</translation>
    </message>
    <message>
        <source>Connection timed out</source>
        <translation>接続がタイムアウトしました</translation>
    </message>
    <message>
        <source>No such file or directory</source>
        <translation>そのようなファイルやディレクトリはありません</translation>
    </message>
    <message>
        <source>Permission denied</source>
        <translation>アクセスが拒否されました</translation>
    </message>
    <message>
        <source>Device or resource busy</source>
        <translation>デバイスまたはリソースが使用中です</translation>
    </message>
    <message>
        <source>No route to host</source>
        <translation>ホストへの経路がありません</translation>
    </message>
    <message>
        <source>Network is unreachable</source>
        <translation>ネットワークに到達できません</translation>
    </message>
    <message>
        <source>Name or service not known</source>
        <translation>名前またはサービスが不明です</translation>
    </message>
    <message>
        <source>Temporary failure in name resolution</source>
        <translation>名前解決が一時的に失敗しました</translation>
    </message>
    <message>
        <source>Non-recoverable failure in name resolution</source>
        <translation>名前解決で回復できないエラーが発生しました</translation>
    </message>
    <message>
        <source>%1 baud</source>
        <translation>%1 ボー</translation>
    </message>
    <message>
        <source>%1 data bits</source>
        <translation>データビット %1</translation>
    </message>
    <message>
        <source>no parity</source>
        <translation>パリティなし</translation>
    </message>
    <message>
        <source>odd parity</source>
        <translation>奇数パリティ</translation>
    </message>
    <message>
        <source>even parity</source>
        <translation>偶数パリティ</translation>
    </message>
    <message>
        <source>mark parity</source>
        <translation>マークパリティ</translation>
    </message>
    <message>
        <source>space parity</source>
        <translation>スペースパリティ</translation>
    </message>
    <message>
        <source>parity %1</source>
        <translation>パリティ %1</translation>
    </message>
    <message>
        <source>1 stop bit</source>
        <translation>ストップビット 1</translation>
    </message>
    <message>
        <source>2 stop bits</source>
        <translation>ストップビット 2</translation>
    </message>
    <message>
        <source>1.5 stop bits</source>
        <translation>ストップビット 1.5</translation>
    </message>
    <message>
        <source>stop size %1</source>
        <translation>ストップビット長 %1</translation>
    </message>
    <message>
        <source>no flow control</source>
        <translation>フロー制御なし</translation>
    </message>
    <message>
        <source>XON/XOFF flow control</source>
        <translation>XON/XOFF フロー制御</translation>
    </message>
    <message>
        <source>hardware flow control</source>
        <translation>ハードウェアフロー制御</translation>
    </message>
    <message>
        <source>flow control %1</source>
        <translation>フロー制御 %1</translation>
    </message>
    <message>
        <source>%1 is not Comm device.</source>
        <translation>%1 はシリアルポートではありません.</translation>
    </message>
    <message>
        <source>this is not a network port name</source>
        <translation>ネットワークポートの名前ではありません</translation>
    </message>
    <message>
        <source>timed out after %1 s</source>
        <translation>%1 秒でタイムアウトしました</translation>
    </message>
    <message>
        <source>the server closed the connection</source>
        <translation>サーバーが接続を閉じました</translation>
    </message>
    <message>
        <source>the server refused COM-PORT-OPTION: it does not let the program set the line</source>
        <translation>サーバーが COM-PORT-OPTION を拒否しました: 回線の設定をプログラムに許可していません</translation>
    </message>
    <message>
        <source>the server refused %1 (it answered %2)</source>
        <translation>サーバーが %1 を拒否しました (応答は %2)</translation>
    </message>
    <message>
        <source>the server refused %1 (its answer could not be read)</source>
        <translation>サーバーが %1 を拒否しました (応答を読み取れませんでした)</translation>
    </message>
</context>
<context>
    <name>Program</name>
    <message>
        <source>You can execute 4 programs in same time. </source>
        <translation>同時に実行できるのは 4 つまでです。</translation>
    </message>
</context>
<context>
    <name>RecoveryFile</name>
    <message>
        <source>The program was ended by a signal and kept its unsaved log text in %1:
%2</source>
        <translation>プログラムはシグナルで終了し、保存されていないログを %1 に残しました:
%2</translation>
    </message>
</context>
<context>
    <name>SensorMode</name>
    <message>
        <source>Average data mode</source>
        <translation>平均値モード</translation>
    </message>
    <message>
        <source>Real data mode</source>
        <translation>実測値モード</translation>
    </message>
    <message>
        <source>IB monitor mode</source>
        <translation>IB モニタモード</translation>
    </message>
    <message>
        <source>Avg. data output</source>
        <translation>平均値出力</translation>
    </message>
    <message>
        <source>Actual data output</source>
        <translation>実測値出力</translation>
    </message>
    <message>
        <source>IB monitor</source>
        <translation>IB モニタ</translation>
    </message>
</context>
<context>
    <name>StartupPort</name>
    <message>
        <source>Cant open </source>
        <translation>開けません: </translation>
    </message>
    <message>
        <source>Retry transfer setup.    </source>
        <translation>通信設定をやり直してください。    </translation>
    </message>
    <message>
        <source>Transfer error</source>
        <translation>転送エラー</translation>
    </message>
</context>
<context>
    <name>TAlarmSetupDlg</name>
    <message>
        <source>Alarms</source>
        <translation>アラーム</translation>
    </message>
    <message>
        <source>&amp;Limit alarms on</source>
        <translation>限界値アラームを有効にする(&amp;L)</translation>
    </message>
    <message>
        <source>Desktop &amp;notification</source>
        <translation>デスクトップ通知(&amp;N)</translation>
    </message>
    <message>
        <source>&amp;Sound at the start</source>
        <translation>開始時に音を鳴らす(&amp;S)</translation>
    </message>
    <message>
        <source>A program run at each alarm&apos;s start and end is set in the settings file: [ALARM] COMMAND= and ARG1=, ARG2=, ...</source>
        <translation>アラームの開始時と終了時に実行するプログラムは設定ファイルで指定します: [ALARM] COMMAND= と ARG1=, ARG2=, ...</translation>
    </message>
    <message>
        <source>&amp;Minimum duration:</source>
        <translation>最小継続時間(&amp;M):</translation>
    </message>
    <message>
        <source>&amp;Hysteresis:</source>
        <translation>ヒステリシス(&amp;H):</translation>
    </message>
</context>
<context>
    <name>TAlarms</name>
    <message>
        <source>highest</source>
        <translation>最高値</translation>
    </message>
    <message>
        <source>lowest</source>
        <translation>最低値</translation>
    </message>
    <message>
        <source>%1 limit exceeded: %2 (limit %3)%4</source>
        <translation>%1限界値を超過: %2 (限界値 %3)%4</translation>
    </message>
    <message>
        <source>Since %1; %2 at %3</source>
        <translation>%1 から。%3 に%2</translation>
    </message>
    <message>
        <source>%1 limit: back within limits%2</source>
        <translation>%1限界値: 範囲内に戻りました%2</translation>
    </message>
    <message>
        <source>From %1 to %2; %3 %4 at %5</source>
        <translation>%1 から %2 まで。%5 に%3 %4</translation>
    </message>
</context>
<context>
    <name>TAlarmsWindow</name>
    <message>
        <source>Alarms</source>
        <translation>アラーム</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>開始</translation>
    </message>
    <message>
        <source>End</source>
        <translation>終了</translation>
    </message>
    <message>
        <source>Limit</source>
        <translation>限界値</translation>
    </message>
    <message>
        <source>Limit value</source>
        <translation>限界値の値</translation>
    </message>
    <message>
        <source>Extreme</source>
        <translation>極値</translation>
    </message>
    <message>
        <source>Extreme at</source>
        <translation>極値の時刻</translation>
    </message>
    <message>
        <source>Copy as text</source>
        <translation>テキストとしてコピー</translation>
    </message>
    <message>
        <source>Save as CSV...</source>
        <translation>CSV として保存...</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>閉じる</translation>
    </message>
    <message>
        <source>running</source>
        <translation>継続中</translation>
    </message>
    <message>
        <source>Save the alarms</source>
        <translation>アラームを保存</translation>
    </message>
    <message>
        <source>CSV file (*.csv)</source>
        <translation>CSV ファイル (*.csv)</translation>
    </message>
</context>
<context>
    <name>TCGauge</name>
    <message>
        <source>no reading</source>
        <translation>測定値なし</translation>
    </message>
</context>
<context>
    <name>TColSetDlg</name>
    <message>
        <source> Color setup</source>
        <translation> 色の設定</translation>
    </message>
    <message>
        <source>Click a part of the main window to change its color.</source>
        <translation>色を変えるにはメインウィンドウの部分をクリックしてください。</translation>
    </message>
    <message>
        <source>Finish changing colors</source>
        <translation>色の変更を終了</translation>
    </message>
</context>
<context>
    <name>TCommSetup</name>
    <message>
        <source>The port %1 cannot be opened: %2.</source>
        <translation>ポート %1 を開けません: %2。</translation>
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
        <translation>キャンセル</translation>
    </message>
</context>
<context>
    <name>TFntSetDlg</name>
    <message>
        <source> Character setup</source>
        <translation> 文字の設定</translation>
    </message>
    <message>
        <source>White out of buckground</source>
        <translation>背景を白にする</translation>
    </message>
    <message>
        <source>Style setup</source>
        <translation>スタイルの設定</translation>
    </message>
    <message>
        <source>Finish</source>
        <translation>終了</translation>
    </message>
</context>
<context>
    <name>THelp</name>
    <message>
        <source>QYX Control Help</source>
        <translation>QYX Control ヘルプ</translation>
    </message>
</context>
<context>
    <name>THsetupDlg</name>
    <message>
        <source> QYX display setup</source>
        <translation> QYX 表示設定</translation>
    </message>
    <message>
        <source>Log interval (ms)</source>
        <translation>ログ間隔 (ms)</translation>
    </message>
    <message>
        <source> Display data form </source>
        <translation> 表示データ形式 </translation>
    </message>
    <message>
        <source>Volts</source>
        <translation>ボルト</translation>
    </message>
    <message>
        <source>Receiving data</source>
        <translation>受信データ</translation>
    </message>
    <message>
        <source> Display mode </source>
        <translation> 表示モード </translation>
    </message>
    <message>
        <source>Real data</source>
        <translation>実測値</translation>
    </message>
    <message>
        <source>Max hold</source>
        <translation>最大値ホールド</translation>
    </message>
    <message>
        <source>Min hold</source>
        <translation>最小値ホールド</translation>
    </message>
    <message>
        <source>The log interval is empty.
Please enter a whole number of milliseconds.</source>
        <translation>ログ間隔が空です。
ミリ秒単位の整数を入力してください。</translation>
    </message>
    <message>
        <source>The log interval &quot;%1&quot; is not a whole number.</source>
        <translation>ログ間隔「%1」は整数ではありません。</translation>
    </message>
    <message>
        <source>A log interval of %1 ms is out of range.
Please enter from %2 to %3 ms.</source>
        <translation>ログ間隔 %1 ms は範囲外です。
%2 〜 %3 ms を入力してください。</translation>
    </message>
</context>
<context>
    <name>TLogForm</name>
    <message>
        <source> QYX Log</source>
        <translation> QYX ログ</translation>
    </message>
</context>
<context>
    <name>TLogMemo</name>
    <message>
        <source>&amp;Undo</source>
        <translation>元に戻す(&amp;U)</translation>
    </message>
    <message>
        <source>&amp;Redo</source>
        <translation>やり直し(&amp;R)</translation>
    </message>
    <message>
        <source>Cu&amp;t</source>
        <translation>切り取り(&amp;T)</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>コピー(&amp;C)</translation>
    </message>
    <message>
        <source>&amp;Paste</source>
        <translation>貼り付け(&amp;P)</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>削除</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>すべて選択</translation>
    </message>
</context>
<context>
    <name>TMainDisplay</name>
    <message>
        <source>: exceeded</source>
        <translation>: 超過</translation>
    </message>
    <message>
        <source>: within</source>
        <translation>: 範囲内</translation>
    </message>
    <message>
        <source>Reading</source>
        <translation>測定値</translation>
    </message>
    <message>
        <source>Upper gauge</source>
        <translation>上側ゲージ</translation>
    </message>
    <message>
        <source>Lower gauge</source>
        <translation>下側ゲージ</translation>
    </message>
    <message>
        <source>[ Setup condition ]</source>
        <translation>[ 設定条件 ]</translation>
    </message>
    <message>
        <source> Threshold </source>
        <translation> しきい値 </translation>
    </message>
    <message>
        <source>Upper limit</source>
        <translation>上限値</translation>
    </message>
    <message>
        <source>Lower limit</source>
        <translation>下限値</translation>
    </message>
    <message>
        <source> Operation mode </source>
        <translation> 動作モード </translation>
    </message>
    <message>
        <source> Setting distance </source>
        <translation> 設定距離 </translation>
    </message>
    <message>
        <source> Display update interval </source>
        <translation> 表示更新間隔 </translation>
    </message>
    <message>
        <source>Upper limit, V</source>
        <translation>上限値、V</translation>
    </message>
    <message>
        <source>Lower limit, V</source>
        <translation>下限値、V</translation>
    </message>
    <message>
        <source>Operation mode</source>
        <translation>動作モード</translation>
    </message>
    <message>
        <source>Setting distance, mm</source>
        <translation>設定距離、mm</translation>
    </message>
    <message>
        <source>Display update interval, ms</source>
        <translation>表示更新間隔、ms</translation>
    </message>
    <message>
        <source>Upper limit: no reading</source>
        <translation>上限値: 測定値なし</translation>
    </message>
    <message>
        <source>Lower limit: no reading</source>
        <translation>下限値: 測定値なし</translation>
    </message>
</context>
<context>
    <name>TMainForm</name>
    <message>
        <source> – %1 disconnected</source>
        <translation> – %1 切断</translation>
    </message>
</context>
<context>
    <name>TMsetupDlg</name>
    <message>
        <source> QYX monitor setup</source>
        <translation> QYX モニタ設定</translation>
    </message>
    <message>
        <source> Operation mode &quot;u&quot; </source>
        <translation> 動作モード &quot;u&quot; </translation>
    </message>
    <message>
        <source>Distance to target &quot;d&quot; (mm)</source>
        <translation>対象までの距離 &quot;d&quot; (mm)</translation>
    </message>
    <message>
        <source>Data output interval &quot;v&quot; (ms)</source>
        <translation>データ出力間隔 &quot;v&quot; (ms)</translation>
    </message>
    <message>
        <source>Data output &quot;t&quot;</source>
        <translation>データ出力 &quot;t&quot;</translation>
    </message>
    <message>
        <source> Voltage comparison output </source>
        <translation> 電圧比較出力 </translation>
    </message>
    <message>
        <source>Enabling voltage setting range &quot;e&quot;</source>
        <translation>電圧設定範囲を有効にする &quot;e&quot;</translation>
    </message>
    <message>
        <source>Lower limit &quot;b&quot; (V)</source>
        <translation>下限値 &quot;b&quot; (V)</translation>
    </message>
    <message>
        <source>Upper limit &quot;a&quot; (V)</source>
        <translation>上限値 &quot;a&quot; (V)</translation>
    </message>
    <message>
        <source>in IB monitor mode</source>
        <translation>IB モニタモードでは</translation>
    </message>
    <message>
        <source>at a distance of %1 mm</source>
        <translation>距離 %1 mm では</translation>
    </message>
    <message>
        <source>%1: %2 V is out of range.
The sensor takes limits from %3 V to %4 V %5.</source>
        <translation>%1: %2 V は範囲外です。
センサが受け付ける限界値は、%5 %3 V 〜 %4 V です。</translation>
    </message>
</context>
<context>
    <name>TNetPortDlg</name>
    <message>
        <source> QYX network port</source>
        <translation> QYX ネットワークポート</translation>
    </message>
    <message>
        <source>&amp;Host</source>
        <translation>ホスト(&amp;H)</translation>
    </message>
    <message>
        <source>&amp;Port</source>
        <translation>ポート(&amp;P)</translation>
    </message>
    <message>
        <source> Connection </source>
        <translation> 接続 </translation>
    </message>
    <message>
        <source>Raw TCP (the server sets the line)</source>
        <translation>Raw TCP（サーバーが回線を設定）</translation>
    </message>
    <message>
        <source>RFC 2217 (the program sets 19200 8N1)</source>
        <translation>RFC 2217（プログラムが 19200 8N1 に設定）</translation>
    </message>
    <message>
        <source>Enter the server&apos;s host name or address</source>
        <translation>サーバーのホスト名かアドレスを入力</translation>
    </message>
    <message>
        <source>Port name: %1</source>
        <translation>ポート名: %1</translation>
    </message>
</context>
<context>
    <name>TRecordingMenu</name>
    <message>
        <source>Record to file</source>
        <translation>ファイルに記録</translation>
    </message>
    <message>
        <source>CSV files (*.csv);;All files (*)</source>
        <translation>CSV ファイル (*.csv);;すべてのファイル (*)</translation>
    </message>
    <message>
        <source> – recording %1</source>
        <translation> – %1 に記録中</translation>
    </message>
    <message>
        <source>Cannot record to %1: %2</source>
        <translation>%1 に記録できません: %2</translation>
    </message>
    <message>
        <source>The recording %1 may be incomplete: %2</source>
        <translation>記録 %1 は不完全な可能性があります: %2</translation>
    </message>
    <message>
        <source>Recording stopped: cannot write %1: %2</source>
        <translation>記録を停止しました: %1 に書き込めません: %2</translation>
    </message>
</context>
<context>
    <name>TSetupDlg</name>
    <message>
        <source> QYX communication setup</source>
        <translation> QYX 通信設定</translation>
    </message>
    <message>
        <source>Port No.</source>
        <translation>ポート番号</translation>
    </message>
</context>
<context>
    <name>TTrendPlot</name>
    <message>
        <source>No readings yet</source>
        <translation>まだ測定値がありません</translation>
    </message>
</context>
<context>
    <name>TTrendStatsPanel</name>
    <message>
        <source>Readings</source>
        <translation>測定値の数</translation>
    </message>
    <message>
        <source>Mean</source>
        <translation>平均</translation>
    </message>
    <message>
        <source>Std deviation</source>
        <translation>標準偏差</translation>
    </message>
    <message>
        <source>Minimum</source>
        <translation>最小値</translation>
    </message>
    <message>
        <source>  at</source>
        <translation>  時刻</translation>
    </message>
    <message>
        <source>Maximum</source>
        <translation>最大値</translation>
    </message>
    <message>
        <source>Within limits</source>
        <translation>限界値内</translation>
    </message>
    <message>
        <source>Over range</source>
        <translation>レンジオーバー</translation>
    </message>
    <message>
        <source>No data output</source>
        <translation>データ出力なし</translation>
    </message>
    <message>
        <source>No connection</source>
        <translation>接続なし</translation>
    </message>
    <message>
        <source>	Window	</source>
        <translation>	表示範囲	</translation>
    </message>
    <message>
        <source>Statistics</source>
        <translation>統計</translation>
    </message>
    <message>
        <source>Window</source>
        <translation>表示範囲</translation>
    </message>
    <message>
        <source>Since start</source>
        <translation>開始から</translation>
    </message>
    <message>
        <source>Clear statistics</source>
        <translation>統計をクリア</translation>
    </message>
    <message>
        <source>Copy statistics</source>
        <translation>統計をコピー</translation>
    </message>
    <message>
        <source>Since </source>
        <translation>開始 </translation>
    </message>
</context>
<context>
    <name>TTrendWindow</name>
    <message>
        <source>no data output</source>
        <translation>データ出力なし</translation>
    </message>
    <message>
        <source>no connection</source>
        <translation>接続なし</translation>
    </message>
    <message>
        <source>Trend</source>
        <translation>トレンド</translation>
    </message>
    <message>
        <source>1 min</source>
        <translation>1 分</translation>
    </message>
    <message>
        <source>10 min</source>
        <translation>10 分</translation>
    </message>
    <message>
        <source>1 h</source>
        <translation>1 時間</translation>
    </message>
    <message>
        <source>All</source>
        <translation>すべて</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>一時停止</translation>
    </message>
    <message>
        <source>Reset view</source>
        <translation>表示をリセット</translation>
    </message>
    <message>
        <source>Export PNG...</source>
        <translation>PNG を書き出す...</translation>
    </message>
    <message>
        <source>Export CSV...</source>
        <translation>CSV を書き出す...</translation>
    </message>
    <message>
        <source>Current</source>
        <translation>現在値</translation>
    </message>
    <message>
        <source>Minimum</source>
        <translation>最小値</translation>
    </message>
    <message>
        <source>Maximum</source>
        <translation>最大値</translation>
    </message>
    <message>
        <source>Resume</source>
        <translation>再開</translation>
    </message>
    <message>
        <source>Cannot make the picture for &quot;%1&quot;.</source>
        <translation>「%1」の画像を作成できません。</translation>
    </message>
    <message>
        <source>PNG picture (*.png)</source>
        <translation>PNG 画像 (*.png)</translation>
    </message>
    <message>
        <source>CSV file (*.csv)</source>
        <translation>CSV ファイル (*.csv)</translation>
    </message>
    <message>
        <source>Export the plot</source>
        <translation>グラフを書き出す</translation>
    </message>
    <message>
        <source>Export the visible readings</source>
        <translation>表示中の測定値を書き出す</translation>
    </message>
</context>
</TS>
