<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="ja_JP">
<context>
    <name>zelt</name>
    <message>
        <source>取得</source>
        <translation>Get</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>グラフ</source>
        <translation>Graph</translation>
    </message>
    <message>
        <source>モニタ</source>
        <translation>Monitor</translation>
    </message>
    <message>
        <source>もどる</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>情報</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>接&lt;-&gt;続</source>
        <translation>Connect</translation>
    </message>
    <message>
        <source>接続</source>
        <translation>Connect</translation>
    </message>
    <message>
        <source>待機</source>
        <translation>Waiting</translation>
    </message>
    <message>
        <source>やりなおし</source>
        <translation>Retry</translation>
    </message>
    <message>
        <source>ファームウェア</source>
        <translation>Firmware</translation>
    </message>
    <message>
        <source>オプション</source>
        <translation>Options</translation>
    </message>
    <message>
        <source>無応答待ち</source>
        <translation>Silence limit</translation>
    </message>
    <message>
        <source>ポート検索</source>
        <translation>Port search</translation>
    </message>
    <message>
        <source>予約日時</source>
        <translation>Start at</translation>
    </message>
    <message>
        <source>検出値</source>
        <translation>Level</translation>
    </message>
    <message>
        <source>閾値超検出</source>
        <translation>Over level</translation>
    </message>
    <message>
        <source>新規開始</source>
        <translation>Restart</translation>
    </message>
    <message>
        <source>時間表示</source>
        <translation>Clock</translation>
    </message>
    <message>
        <source>エンドレス</source>
        <translation>Endless</translation>
    </message>
    <message>
        <source>調整用-&gt;</source>
        <translation>Adjust-&gt;</translation>
    </message>
    <message>
        <source>ハザード</source>
        <translation>Hazard</translation>
    </message>
    <message>
        <source>表示</source>
        <translation>Display</translation>
    </message>
    <message>
        <source>開始設定</source>
        <translation>Start setup</translation>
    </message>
    <message>
        <source>印刷</source>
        <translation>Print</translation>
    </message>
    <message>
        <source>全体</source>
        <translation>Fit all</translation>
    </message>
    <message>
        <source>区間をCSV保存...</source>
        <translation>Interval to CSV...</translation>
    </message>
    <message>
        <source>このZELTのID番号をセットします。</source>
        <translation>Sets the ID number of this ZELT.</translation>
    </message>
    <message>
        <source>計算結果</source>
        <translation>Results</translation>
    </message>
    <message>
        <source>予約時間</source>
        <translation>Reserved time</translation>
    </message>
    <message>
        <source>月</source>
        <translation>Month</translation>
    </message>
    <message>
        <source>日</source>
        <translation>Day</translation>
    </message>
    <message>
        <source>時</source>
        <translation>Hour</translation>
    </message>
    <message>
        <source>分</source>
        <translation>Minute</translation>
    </message>
    <message>
        <source>：</source>
        <translation>:</translation>
    </message>
    <message>
        <source>時間不整合</source>
        <translation>The records' times are out of step</translation>
    </message>
    <message>
        <source>データ数不具合</source>
        <translation>The record count is wrong</translation>
    </message>
    <message>
        <source>はい(&amp;Y)</source>
        <translation>&amp;Yes</translation>
    </message>
    <message>
        <source>いいえ(&amp;N)</source>
        <translation>&amp;No</translation>
    </message>
    <message>
        <source>オンラインデータ取得します。秒数を指定してください</source>
        <translation>Online capture: how many seconds?</translation>
    </message>
    <message>
        <source>（送信: %1）</source>
        <translation> (sends %1)</translation>
    </message>
    <message>
        <source>ロガーの設定を読み出します</source>
        <translation>Reads the logger's settings</translation>
    </message>
    <message>
        <source>ファームウェア更新のためにロガーをローダーに切り替えます</source>
        <translation>Switches the logger to its loader for a firmware update</translation>
    </message>
    <message>
        <source>ファームウェアのHEXファイルを開きます</source>
        <translation>Opens a firmware HEX file</translation>
    </message>
    <message>
        <source>ファームウェアをロガーに書き込みます</source>
        <translation>Writes the firmware to the logger</translation>
    </message>
    <message>
        <source>ロガーのポートを探して接続します</source>
        <translation>Finds the logger's port and connects to it</translation>
    </message>
    <message>
        <source>e と p を1文字ずつ送り、ポートを閉じます</source>
        <translation>Sends e and p one character at a time, then closes the port</translation>
    </message>
    <message>
        <source>情報の要求を1文字で送ります</source>
        <translation>Sends the information request as a single character</translation>
    </message>
    <message>
        <source>ライブモニタを最初からやりなおします</source>
        <translation>Restarts the live monitor</translation>
    </message>
    <message>
        <source>CSVファイルを開きます</source>
        <translation>Opens a CSV file</translation>
    </message>
    <message>
        <source>データをCSVファイルに保存します</source>
        <translation>Saves the data to a CSV file</translation>
    </message>
    <message>
        <source>データをグラフで表示します</source>
        <translation>Shows the data as a graph</translation>
    </message>
    <message>
        <source>記録データを取得します</source>
        <translation>Downloads the recorded data</translation>
    </message>
    <message>
        <source>記録データをC形式で取得します</source>
        <translation>Downloads the recorded data in the C form</translation>
    </message>
    <message>
        <source>記録データをG形式で取得します</source>
        <translation>Downloads the recorded data in the G form</translation>
    </message>
    <message>
        <source>記録データをG形式で取得します（英語の見出し）</source>
        <translation>Downloads the recorded data in the G form (English column titles)</translation>
    </message>
    <message>
        <source>ライブモニタを開始・終了します</source>
        <translation>Starts or stops the live monitor</translation>
    </message>
    <message>
        <source>5ms間隔のデータを取得します</source>
        <translation>Captures samples every 5 ms</translation>
    </message>
    <message>
        <source>Zを送り、応答を表示します</source>
        <translation>Sends Z and lists the answer</translation>
    </message>
    <message>
        <source>ロガーの情報を表示します</source>
        <translation>Shows the logger's information</translation>
    </message>
    <message>
        <source>ログを設定ファイルとして保存します</source>
        <translation>Saves the log as a settings file</translation>
    </message>
    <message>
        <source>閾値を送ります</source>
        <translation>Sends the threshold</translation>
    </message>
    <message>
        <source>記録間隔を次の分単位の間隔にします</source>
        <translation>Sets the next interval in minutes</translation>
    </message>
    <message>
        <source>記録を開始します</source>
        <translation>Starts recording</translation>
    </message>
    <message>
        <source>ロガーを待機（スリープ）にします</source>
        <translation>Puts the logger on stand-by (asleep)</translation>
    </message>
    <message>
        <source>時計を合わせて新しい記録を開始します</source>
        <translation>Sets the clock and starts a new recording</translation>
    </message>
    <message>
        <source>時計を合わせ、12秒後に m を送ります</source>
        <translation>Sets the clock, then sends m after 12 seconds</translation>
    </message>
    <message>
        <source>ロガーの時刻と予約を表示します</source>
        <translation>Shows the logger's time and reservation</translation>
    </message>
    <message>
        <source>現在の測定値を読みます</source>
        <translation>Reads the present values</translation>
    </message>
    <message>
        <source>Eを1文字で送ります</source>
        <translation>Sends E as a single character</translation>
    </message>
    <message>
        <source>vpを送ります</source>
        <translation>Sends vp</translation>
    </message>
    <message>
        <source>N01を送り、次のティックで設定を読み出します</source>
        <translation>Sends N01, then reads the settings at the next tick</translation>
    </message>
    <message>
        <source>エンドレス記録を切り替えます</source>
        <translation>Switches endless recording</translation>
    </message>
    <message>
        <source>100Hzを切り替えます</source>
        <translation>Switches 100 Hz</translation>
    </message>
    <message>
        <source>DFの値を送ります</source>
        <translation>Sends the DF value</translation>
    </message>
    <message>
        <source>Lの値を送ります</source>
        <translation>Sends the L value</translation>
    </message>
    <message>
        <source>Recの値を送ります</source>
        <translation>Sends the Rec value</translation>
    </message>
    <message>
        <source>Wを送ります</source>
        <translation>Sends W</translation>
    </message>
    <message>
        <source>調整用: q7を送ります</source>
        <translation>Adjustment: sends q7</translation>
    </message>
    <message>
        <source>調整用: q5を送ります</source>
        <translation>Adjustment: sends q5</translation>
    </message>
    <message>
        <source>調整用: q1を送ります</source>
        <translation>Adjustment: sends q1</translation>
    </message>
    <message>
        <source>b0を送ります</source>
        <translation>Sends b0</translation>
    </message>
    <message>
        <source>b1を送ります</source>
        <translation>Sends b1</translation>
    </message>
    <message>
        <source>BLEを設定します</source>
        <translation>Sets up BLE</translation>
    </message>
    <message>
        <source>BLEをリセットします</source>
        <translation>Resets BLE</translation>
    </message>
    <message>
        <source>X軸の調整値を送ります</source>
        <translation>Sends the X axis adjustment</translation>
    </message>
    <message>
        <source>Y軸の調整値を送ります</source>
        <translation>Sends the Y axis adjustment</translation>
    </message>
    <message>
        <source>Z軸の調整値を送ります</source>
        <translation>Sends the Z axis adjustment</translation>
    </message>
    <message>
        <source>ロガーの識別名を読み出します</source>
        <translation>Reads the logger's identity</translation>
    </message>
    <message>
        <source>ロガーの識別名を書き込みます</source>
        <translation>Writes the logger's identity</translation>
    </message>
    <message>
        <source>接続済みにします（接続済みなら測定値を読みます）</source>
        <translation>Marks the link as up (once up: reads the present values)</translation>
    </message>
    <message>
        <source>ポートを閉じます</source>
        <translation>Closes the ports</translation>
    </message>
    <message>
        <source>デバイスマネージャーを開きます</source>
        <translation>Opens the device manager</translation>
    </message>
    <message>
        <source>ハザードの値を送ります</source>
        <translation>Sends the hazard value</translation>
    </message>
    <message>
        <source>Gravityを切り替えます</source>
        <translation>Switches gravity</translation>
    </message>
    <message>
        <source>表示の値を送ります</source>
        <translation>Sends the display value</translation>
    </message>
    <message>
        <source>#を送ります</source>
        <translation>Sends #</translation>
    </message>
    <message>
        <source>設定欄を表示・非表示にします</source>
        <translation>Shows or hides the settings</translation>
    </message>
    <message>
        <source>IDを設定します</source>
        <translation>Sets the ID</translation>
    </message>
    <message>
        <source>予約日時を問い合わせます</source>
        <translation>Asks the logger for its reserved start</translation>
    </message>
    <message>
        <source>予約時間を設定します</source>
        <translation>Sets the reserved start</translation>
    </message>
    <message>
        <source>ブザーを切り替えます</source>
        <translation>Switches the buzzer</translation>
    </message>
    <message>
        <source>調整用: eを送ります</source>
        <translation>Adjustment: sends e</translation>
    </message>
    <message>
        <source>開始設定を開きます</source>
        <translation>Opens the start settings</translation>
    </message>
    <message>
        <source>更新が完了しました（%1 行のうち %2 行を送信）</source>
        <translation>Update completed (%2 of %1 lines sent)</translation>
    </message>
    <message>
        <source>%v / %m 行（%p%）</source>
        <translation>%v / %m lines (%p%)</translation>
    </message>
    <message>
        <source>ファイルを読み込んでいます</source>
        <translation>Reading the file</translation>
    </message>
    <message>
        <source>キャンセル</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>ファイルを開けません</source>
        <translation>Cannot open the file</translation>
    </message>
    <message>
        <source>ファイルを読み込めません</source>
        <translation>Cannot read the file</translation>
    </message>
    <message>
        <source>ファイルに書き込めません</source>
        <translation>Cannot write the file</translation>
    </message>
    <message>
        <source>%1: %2（%3）</source>
        <translation>%1: %2 (%3)</translation>
    </message>
    <message>
        <source>ファイルがありません</source>
        <translation>no such file</translation>
    </message>
    <message>
        <source>フォルダーがありません</source>
        <translation>no such folder</translation>
    </message>
    <message>
        <source>ファイルではなくフォルダーです</source>
        <translation>it is a folder, not a file</translation>
    </message>
    <message>
        <source>アクセスが拒否されました</source>
        <translation>access denied</translation>
    </message>
    <message>
        <source>ディスクの空き容量が足りません</source>
        <translation>disk full</translation>
    </message>
    <message>
        <source>通常のファイルではありません</source>
        <translation>not an ordinary file</translation>
    </message>
    <message>
        <source>パイプを読むプログラムがありません</source>
        <translation>no program reads from the pipe</translation>
    </message>
    <message>
        <source>パイプを読むプログラムが終了しました</source>
        <translation>the program reading the pipe has closed it</translation>
    </message>
    <message>
        <source>書き込んだデータが受け取られません</source>
        <translation>the pipe or device takes no more data</translation>
    </message>
    <message>
        <source>中断されました</source>
        <translation>interrupted</translation>
    </message>
    <message>
        <source>入出力エラー</source>
        <translation>I/O error</translation>
    </message>
    <message>
        <source>%1 行あり、読み込むには %2 MB のメモリが要ります（この大きさのファイルでは %3 MB まで）</source>
        <translation>%1 lines: reading them would take %2 MB of memory (at most %3 MB for a file of this size)</translation>
    </message>
    <message>
        <source>バージョン情報</source>
        <translation>About</translation>
    </message>
    <message>
        <source>バージョン %1</source>
        <translation>Version %1</translation>
    </message>
    <message>
        <source>ライセンス: %1</source>
        <translation>Licence: %1</translation>
    </message>
    <message>
        <source>解析</source>
        <translation>Analyze</translation>
    </message>
    <message>
        <source>レポート…</source>
        <translation>Report…</translation>
    </message>
    <message>
        <source>記録全体 (区間選択中はその区間) の統計, イベント, PSD, SRS</source>
        <translation>Statistics, events, PSD and SRS of the whole recording (of the selected interval when one is selected)</translation>
    </message>
    <message>
        <source>解析レポートを PDF に保存</source>
        <translation>Save the analysis report as a PDF</translation>
    </message>
    <message>
        <source>区間解析</source>
        <translation>Analysis</translation>
    </message>
    <message>
        <source>統計</source>
        <translation>Statistics</translation>
    </message>
    <message>
        <source>イベント</source>
        <translation>Events</translation>
    </message>
    <message>
        <source>振幅スペクトル</source>
        <translation>Amplitude spectrum</translation>
    </message>
    <message>
        <source>最大</source>
        <translation>Max</translation>
    </message>
    <message>
        <source>最小</source>
        <translation>Min</translation>
    </message>
    <message>
        <source>平均</source>
        <translation>Mean</translation>
    </message>
    <message>
        <source>標準偏差</source>
        <translation>Std. dev.</translation>
    </message>
    <message>
        <source>ピーク間</source>
        <translation>Peak to peak</translation>
    </message>
    <message>
        <source>クレストファクタ</source>
        <translation>Crest factor</translation>
    </message>
    <message>
        <source>卓越周波数</source>
        <translation>Dominant freq.</translation>
    </message>
    <message>
        <source>しきい値 (G):</source>
        <translation>Threshold (G):</translation>
    </message>
    <message>
        <source>ホールドオフ (s):</source>
        <translation>Hold-off (s):</translation>
    </message>
    <message>
        <source>合成加速度 sqrt(x²+y²+z²) がこの値以上のサンプルの連続をイベントとします</source>
        <translation>An event is a run of samples whose vector magnitude sqrt(x²+y²+z²) is at or above this value</translation>
    </message>
    <message>
        <source>しきい値を入力してください</source>
        <translation>Enter a threshold</translation>
    </message>
    <message>
        <source>しきい値は 0 より大きい数値で入力してください</source>
        <translation>Enter the threshold as a number above 0</translation>
    </message>
    <message>
        <source>イベント: %1 件</source>
        <translation>Events: %1</translation>
    </message>
    <message>
        <source>開始時刻</source>
        <translation>Start time</translation>
    </message>
    <message>
        <source>開始</source>
        <translation>Started</translation>
    </message>
    <message>
        <source>継続 (s)</source>
        <translation>Duration (s)</translation>
    </message>
    <message>
        <source>合成</source>
        <translation>Vector</translation>
    </message>
    <message>
        <source>サンプリング間隔が一定ではありません</source>
        <translation>The sampling interval is not regular</translation>
    </message>
    <message>
        <source>計算中...</source>
        <translation>Computing...</translation>
    </message>
    <message>
        <source>パワースペクトル密度 (PSD)</source>
        <translation>Power spectral density (PSD)</translation>
    </message>
    <message>
        <source>衝撃応答スペクトル (SRS, Q=%1)</source>
        <translation>Shock response spectrum (SRS, Q=%1)</translation>
    </message>
    <message>
        <source>周波数 (Hz)</source>
        <translation>Frequency (Hz)</translation>
    </message>
    <message>
        <source>最大応答加速度 (G)</source>
        <translation>Peak response acceleration (G)</translation>
    </message>
    <message>
        <source>%1  最大 %2 G</source>
        <translation>%1  max %2 G</translation>
    </message>
    <message>
        <source>表示する値がありません</source>
        <translation>No values to show</translation>
    </message>
    <message>
        <source>衝撃・振動解析レポート</source>
        <translation>Shock and vibration analysis report</translation>
    </message>
    <message>
        <source>作成: %1  %2</source>
        <translation>Made: %1  %2</translation>
    </message>
    <message>
        <source>データ: %1</source>
        <translation>Data: %1</translation>
    </message>
    <message>
        <source>記録のヘッダ (ロガーの識別と設定)</source>
        <translation>Recording header (the logger's identification and settings)</translation>
    </message>
    <message>
        <source>記録: %1 〜 %2  (%3 サンプル, %4 秒)</source>
        <translation>Recording: %1 to %2  (%3 samples, %4 s)</translation>
    </message>
    <message>
        <source>解析区間: %1 〜 %2  (%3 サンプル, %4 秒)</source>
        <translation>Analysed interval: %1 to %2  (%3 samples, %4 s)</translation>
    </message>
    <message>
        <source>サンプリング間隔: %1 ms</source>
        <translation>Sampling interval: %1 ms</translation>
    </message>
    <message>
        <source>サンプリング間隔: 一定ではありません (PSD, SRS, ΔV なし)</source>
        <translation>Sampling interval: not regular (no PSD, SRS or ΔV)</translation>
    </message>
    <message>
        <source>記録全体のグラフ (橙: イベント)</source>
        <translation>The whole recording (orange: events)</translation>
    </message>
    <message>
        <source>解析条件</source>
        <translation>Analysis parameters</translation>
    </message>
    <message>
        <source>しきい値 %1 (合成加速度), ホールドオフ %2 s, PSD セグメント %3 サンプル (ウェルチ法, ハン窓, 50% 重なり), SRS Q=%4, %5 〜 %6 Hz (1/12 オクターブ, 最大絶対加速度)</source>
        <translation>Threshold %1 (vector magnitude), hold-off %2 s, PSD segment %3 samples (Welch, Hann window, 50% overlap), SRS Q=%4, %5 to %6 Hz (1/12 octave, maximax absolute acceleration)</translation>
    </message>
    <message>
        <source>なし</source>
        <translation>none</translation>
    </message>
    <message>
        <source>概要</source>
        <translation>Summary</translation>
    </message>
    <message>
        <source>軸</source>
        <translation>Axis</translation>
    </message>
    <message>
        <source>合成加速度の最大: %1 G  (%2)</source>
        <translation>Vector peak: %1 G  (%2)</translation>
    </message>
    <message>
        <source>温度: 最小 %1 ℃, 最大 %2 ℃, 平均 %3 ℃</source>
        <translation>Temperature: min %1 °C, max %2 °C, mean %3 °C</translation>
    </message>
    <message>
        <source>湿度: 最小 %1 %RH, 最大 %2 %RH, 平均 %3 %RH</source>
        <translation>Humidity: min %1 %RH, max %2 %RH, mean %3 %RH</translation>
    </message>
    <message>
        <source>イベント: 全 %1 件 (ピークの大きい順に %2 件)</source>
        <translation>Events: %1 in all (the %2 largest by peak)</translation>
    </message>
    <message>
        <source>イベント: しきい値以上のサンプルはありません</source>
        <translation>Events: no sample at or above the threshold</translation>
    </message>
    <message>
        <source>イベント: しきい値が指定されていないため、求めていません</source>
        <translation>Events: none sought, since no threshold was given</translation>
    </message>
    <message>
        <source>継続 s</source>
        <translation>Duration s</translation>
    </message>
    <message>
        <source>ΔV m/s (X, Y, Z)</source>
        <translation>ΔV m/s (X, Y, Z)</translation>
    </message>
    <message>
        <source>スペクトル</source>
        <translation>Spectra</translation>
    </message>
    <message>
        <source>サンプリング間隔が一定ではないため、PSD と SRS はありません</source>
        <translation>No PSD and SRS: the sampling interval is not regular</translation>
    </message>
    <message>
        <source>%1 / %2 ページ</source>
        <translation>Page %1 of %2</translation>
    </message>
    <message>
        <source>SRS なし: %1 〜 %2 Hz にナイキスト周波数未満の固有振動数がありません</source>
        <translation>No SRS: no natural frequency from %1 to %2 Hz lies below the Nyquist frequency</translation>
        <source>今すぐ開始</source>
        <translation>Start now</translation>
    </message>
    <message>
        <source>予約開始</source>
        <translation>Reserved start</translation>
    </message>
    <message>
        <source>予約開始*</source>
        <translation>Reserved start*</translation>
    </message>
    <message>
        <source>記録開始</source>
        <translation>Start mode</translation>
    </message>
    <message>
        <source>0.5秒</source>
        <translation>0.5 s</translation>
    </message>
    <message>
        <source>0.16秒</source>
        <translation>0.16 s</translation>
    </message>
    <message>
        <source>記録全体を表示 (ホイール: 拡大縮小, ドラッグ: 移動, Shift+ドラッグ: 区間選択)</source>
        <translation>Show the whole recording (wheel: zoom, drag: move, Shift+drag: select an interval)</translation>
    </message>
    <message>
        <source>グラフをファイルに保存</source>
        <translation>Save the graph to a file</translation>
    </message>
    <message>
        <source>●最大値  : %c%2d.%3sg    (%d)dgt</source>
        <translation>●Max     : %c%2d.%3sg    (%d)dgt</translation>
    </message>
    <message>
        <source>●最小値  : %c%2d.%3sg    (%d)dgt</source>
        <translation>●Min     : %c%2d.%3sg    (%d)dgt</translation>
    </message>
    <message>
        <source>●平均値  : %c%2d.%3sg    (%d)dgt</source>
        <translation>●Mean    : %c%2d.%3sg    (%d)dgt</translation>
    </message>
    <message>
        <source>●データ数  : %1個</source>
        <translation>●Samples : %1</translation>
    </message>
    <message>
        <source>開始:</source>
        <translation>Start:</translation>
    </message>
    <message>
        <source>終了:</source>
        <translation>End:</translation>
    </message>
    <message>
        <source>グラフを表示できません: ログにデータがありません</source>
        <translation>Cannot show the graph: the log holds no data</translation>
    </message>
    <message>
        <source>グラフを表示できません: 1行目が「Start」で始まっていません（記録データではありません）</source>
        <translation>Cannot show the graph: the first line does not begin with "Start" (this is not a recording)</translation>
    </message>
    <message>
        <source>データが多すぎます。グラフは先頭の%1行だけを表示します (全%2行)</source>
        <translation>Too much data. The graph shows only the first %1 lines (of %2)</translation>
    </message>
    <message>
        <source>固定</source>
        <translation>Pinned</translation>
    </message>
    <message>
        <source>%1 を作成できません: %2</source>
        <translation>Cannot create the %1 file: %2</translation>
    </message>
    <message>
        <source>平均値指定 "%1" は整数でないため無視</source>
        <translation>Mean override "%1" ignored: not a whole number</translation>
    </message>
    <message>
        <source>スペクトルなし: サンプルが少なすぎます</source>
        <translation>No spectrum: too few samples</translation>
    </message>
    <message>
        <source>スペクトルなし: サンプリング間隔が一定ではありません</source>
        <translation>No spectrum: the sampling interval is not constant</translation>
    </message>
    <message>
        <source>振幅 (%1, ハン窓)</source>
        <translation>Amplitude (%1, Hann)</translation>
    </message>
    <message>
        <source>選択した区間にサンプルがありません</source>
        <translation>The selected interval holds no samples</translation>
    </message>
    <message>
        <source>区間: %1 〜 %2  (%3 サンプル)</source>
        <translation>Interval: %1 to %2  (%3 samples)</translation>
    </message>
    <message>
        <source>サンプリング間隔: 一定ではありません</source>
        <translation>Sampling interval: not constant</translation>
    </message>
    <message>
        <source>合成加速度の最大: %1 %2  (%3)</source>
        <translation>Largest resultant acceleration: %1 %2  (%3)</translation>
    </message>
    <message>
        <source>0.01秒</source>
        <comment>time base</comment>
        <translation>0.01 s</translation>
    </message>
    <message>
        <source>0.1秒</source>
        <comment>time base</comment>
        <translation>0.1 s</translation>
    </message>
    <message>
        <source>0.2秒</source>
        <comment>time base</comment>
        <translation>0.2 s</translation>
    </message>
    <message>
        <source>0.5秒</source>
        <comment>time base</comment>
        <translation>0.5 s</translation>
    </message>
    <message>
        <source>秒</source>
        <comment>time base</comment>
        <translation>1 s</translation>
    </message>
    <message>
        <source>10秒</source>
        <comment>time base</comment>
        <translation>10 s</translation>
    </message>
    <message>
        <source>30秒</source>
        <comment>time base</comment>
        <translation>30 s</translation>
    </message>
    <message>
        <source>分</source>
        <comment>time base</comment>
        <translation>1 min</translation>
    </message>
    <message>
        <source>10分</source>
        <comment>time base</comment>
        <translation>10 min</translation>
    </message>
    <message>
        <source>30分</source>
        <comment>time base</comment>
        <translation>30 min</translation>
    </message>
    <message>
        <source>時間</source>
        <comment>time base</comment>
        <translation>1 h</translation>
    </message>
    <message>
        <source>2時間</source>
        <comment>time base</comment>
        <translation>2 h</translation>
    </message>
    <message>
        <source>3時間</source>
        <comment>time base</comment>
        <translation>3 h</translation>
    </message>
    <message>
        <source>6時間</source>
        <comment>time base</comment>
        <translation>6 h</translation>
    </message>
    <message>
        <source>12時間</source>
        <comment>time base</comment>
        <translation>12 h</translation>
    </message>
    <message>
        <source>日</source>
        <comment>time base</comment>
        <translation>1 day</translation>
    </message>
    <message>
        <source>来年の話ですけど、よいですか？</source>
        <translation>That is next year. Is that right?</translation>
    </message>
    <message>
        <source>ずいぶんさきですけど、よいですか？</source>
        <translation>That is a long way ahead. Is that right?</translation>
    </message>
    <message>
        <source>うるう年ですか？</source>
        <translation>Is it a leap year?</translation>
    </message>
    <message>
        <source>その日は指定できません</source>
        <translation>That day cannot be chosen</translation>
    </message>
    <message>
        <source>読めないレコードが %1 件ありました ("//Bad Record" の行)</source>
        <translation>%1 records could not be read (the "//Bad Record" lines)</translation>
    </message>
    <message>
        <source>ダウンロードが完了していません (%1)。%2 件中 %3 件を受信しました。</source>
        <translation>The download is incomplete (%1). %3 of %2 records arrived.</translation>
    </message>
    <message>
        <source>ダウンロードが完了していません (%1)。%2 件を受信しました。</source>
        <translation>The download is incomplete (%1). %2 records arrived.</translation>
    </message>
    <message>
        <source>このファイルは空です。記録データではありません。</source>
        <translation>This file is empty. It is not a recording.</translation>
    </message>
    <message>
        <source>このファイルはテキストではありません（バイナリデータです）。記録データではありません。</source>
        <translation>This file is not text (it holds binary data). It is not a recording.</translation>
    </message>
    <message>
        <source>このファイルは記録データではありません（1行目が「Start」で始まっていません）。</source>
        <translation>This file is not a recording (its first line does not begin with "Start").</translation>
    </message>
    <message>
        <source>%1
%2
ログに読み込みますか？</source>
        <translation>%1
%2
Load it into the log anyway?</translation>
    </message>
    <message>
        <source>ロガーが無応答のまま待つ秒数</source>
        <translation>Seconds a silent logger is waited for</translation>
    </message>
</context>
</TS>
