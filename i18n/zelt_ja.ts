<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP" sourcelanguage="en_US">
<context>
    <name>zelt</name>
    <message>
        <source>Unexpected error</source>
        <translation>予期しないエラー</translation>
    </message>
    <message>
        <source>Cannot open %1 (%2): %3</source>
        <translation>%1 (%2) を開けません: %3</translation>
    </message>
    <message>
        <source>Cannot open %1 (%2): %3 (the port may be in use by another program)</source>
        <translation>%1 (%2) を開けません: %3（ほかのプログラムがポートを使用している可能性があります）</translation>
    </message>
    <message>
        <source>Cannot configure %1 (%2): %3</source>
        <translation>%1 (%2) を設定できません: %3</translation>
    </message>
    <message>
        <source>Sending to %1 failed: %2 of %3 bytes were taken (%4)</source>
        <translation>%1 への送信に失敗しました: %3 バイトのうち %2 バイトしか受け付けられませんでした（%4）</translation>
    </message>
    <message>
        <source>Update sends: %1</source>
        <translation>更新で送るファイル: %1</translation>
    </message>
    <message>
        <source>No firmware file open: press "HEX..." to open one</source>
        <translation>ファームウェアのファイルが開かれていません: 「HEX...」で開いてください</translation>
    </message>
    <message>
        <source>The log no longer holds the firmware image. Press Start first.</source>
        <translation>ログにファームウェアのイメージがもうありません。先に Start を押してください。</translation>
    </message>
    <message>
        <source>Open the logger's firmware (Intel HEX file)</source>
        <translation>ロガーのファームウェア（Intel HEX ファイル）を開きます</translation>
    </message>
    <message>
        <source>Do not Release or Power off until update completed</source>
        <translation>更新が完了するまで、ロガーを外したり電源を切ったりしないでください</translation>
    </message>
    <message>
        <source>The firmware file %1 cannot be read: %2</source>
        <translation>ファームウェアのファイル %1 を読み込めません: %2</translation>
    </message>
    <message>
        <source>The firmware file %1 is not loaded: at %2 bytes it is too large for the logger's firmware.</source>
        <translation>ファームウェアのファイル %1 は読み込まれていません: %2 バイトはロガーのファームウェアとして大きすぎます。</translation>
    </message>
    <message>
        <source>The firmware file %1 is not loaded; nothing was sent.
%2</source>
        <translation>ファームウェアのファイル %1 は読み込まれていません。何も送信していません。
%2</translation>
    </message>
    <message>
        <source>The firmware file %1 is not loaded: it is too large for the logger's firmware.</source>
        <translation>ファームウェアのファイル %1 は読み込まれていません: ロガーのファームウェアとして大きすぎます。</translation>
    </message>
    <message>
        <source>the end mark came early</source>
        <translation>終了マークが早く届きました</translation>
    </message>
    <message>
        <source>no end mark from the logger</source>
        <translation>ロガーから終了マークが届きません</translation>
    </message>
    <message>
        <source>port lost: %1</source>
        <translation>ポートが失われました: %1</translation>
    </message>
    <message>
        <source>%1 lines without an end mark</source>
        <translation>終了マークのないまま %1 行</translation>
    </message>
    <message>
        <source>The configured serial port is not valid.</source>
        <translation>設定されたシリアルポートは使えません。</translation>
    </message>
    <message>
        <source>Please choose another port.</source>
        <translation>ほかのポートを選んでください。</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Select Port</source>
        <translation>ポートの選択</translation>
    </message>
    <message>
        <source>No serial device is connected.</source>
        <translation>シリアルデバイスが接続されていません。</translation>
    </message>
    <message>
        <source>Serial devices of this computer:</source>
        <translation>このコンピューターのシリアルデバイス:</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>ポート</translation>
    </message>
    <message>
        <source>Device</source>
        <translation>デバイス</translation>
    </message>
    <message>
        <source>Driver</source>
        <translation>ドライバー</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>説明</translation>
    </message>
    <message>
        <source>Permission denied: %1; add your user to the %2 group (sudo usermod -aG %2 $USER, then log in again), or install the package's udev rule</source>
        <translation>アクセスが拒否されました: %1。ユーザーを %2 グループに加える（sudo usermod -aG %2 $USER のあと、ログインし直す）か、パッケージの udev ルールをインストールしてください</translation>
    </message>
    <message>
        <source>This is not a KTW-128</source>
        <translation>これは KTW-128 ではありません</translation>
    </message>
    <message>
        <source>Simulated loggers are not looked for: %1</source>
        <translation>模擬ロガーは探しません: %1</translation>
    </message>
    <message>
        <source>To repeat the update, press Start, then Update.</source>
        <translation>更新をやり直すには、Start を押してから Update を押してください。</translation>
    </message>
    <message>
        <source>To repeat the update, run zelt firmware again.</source>
        <translation>更新をやり直すには、zelt firmware をもう一度実行してください。</translation>
    </message>
    <message>
        <source>The logger is left in its loader with a partly written program (the image stopped at line %1 of %2): it has no working program until an update is completed. %3</source>
        <translation>ロガーはプログラムが途中まで書き込まれたままローダーに残っています（イメージは %2 行中 %1 行目で止まりました）。更新が完了するまで、動くプログラムがありません。%3</translation>
    </message>
    <message>
        <source>Update not started: port lost before the logger answered "e" with "#".</source>
        <translation>更新は始まっていません: ロガーが「e」に「#」で応答する前にポートが失われました。</translation>
    </message>
    <message>
        <source>Update not started: the logger did not answer "e" with "#" within %1 s.</source>
        <translation>更新は始まっていません: ロガーが %1 秒以内に「e」に「#」で応答しませんでした。</translation>
    </message>
    <message>
        <source> Nothing of the image was sent, but the logger is in its loader and its program may be erased already. %1</source>
        <translation> イメージは何も送信していませんが、ロガーはローダーにあり、プログラムはすでに消去されているかもしれません。%1</translation>
    </message>
    <message>
        <source>Port lost before the logger answered "qs" with "M".</source>
        <translation>ロガーが「qs」に「M」で応答する前にポートが失われました。</translation>
    </message>
    <message>
        <source>The logger did not answer "qs" with "M" within %1 s.</source>
        <translation>ロガーが %1 秒以内に「qs」に「M」で応答しませんでした。</translation>
    </message>
    <message>
        <source> The image was sent, but the update is not confirmed: the logger may still be in its loader. %1</source>
        <translation> イメージは送信しましたが、更新は確認できていません: ロガーはまだローダーにあるかもしれません。%1</translation>
    </message>
    <message>
        <source>Update stopped: the logger did not answer line %1 of %2 within %3 s. %4</source>
        <translation>更新を中止しました: ロガーが %2 行中 %1 行目に %3 秒以内に応答しませんでした。%4</translation>
    </message>
    <message>
        <source>Update stopped: port lost at line %1 of %2 (%3). %4</source>
        <translation>更新を中止しました: %2 行中 %1 行目でポートが失われました（%3）。%4</translation>
    </message>
</context>
</TS>
