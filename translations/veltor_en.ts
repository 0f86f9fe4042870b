<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB" sourcelanguage="ja_JP">
  <context>
    <name>VELTOR</name>
    <message>
      <source>すべてのコラムを表示</source>
      <translation>Show all columns</translation>
    </message>
    <message>
      <source>編集</source>
      <translation>Edit</translation>
    </message>
    <message>
      <source>マルチロムにファイルを追加</source>
      <translation>Add file to MultiROM</translation>
    </message>
    <message>
      <source>ストリッピング無しでマルチロムにファイルを追加</source>
      <translation>Add file to MultiROM without stripping</translation>
    </message>
    <message>
      <source>IPSパッチを使用</source>
      <translation>Apply IPS patch</translation>
    </message>
    <message>
      <source>エミュレータを起動する</source>
      <translation>Run in emulator</translation>
    </message>
    <message>
      <source>ロムフォルダを追加</source>
      <translation>Add ROM folder</translation>
    </message>
    <message>
      <source>ロムフォルダを消去</source>
      <translation>Remove ROM folder</translation>
    </message>
    <message>
      <source>リスト消去</source>
      <translation>Clear list</translation>
    </message>
    <message>
      <source>ロムフォルダを選択</source>
      <translation>Choose a ROM folder</translation>
    </message>
    <message>
      <source>VELTORカラーエディタ</source>
      <translation>VELTOR Color Editor</translation>
    </message>
    <message>
      <source>ロム情報</source>
      <translation>ROM information</translation>
    </message>
    <message>
      <source>タイトル (ロムヘッダ内の)</source>
      <translation>Title (in the ROM header)</translation>
    </message>
    <message>
      <source>エイリアス</source>
      <translation>Alias</translation>
    </message>
    <message>
      <source>バックグラウンド</source>
      <translation>Background</translation>
    </message>
    <message>
      <source>ウィンドウ</source>
      <translation>Window</translation>
    </message>
    <message>
      <source>キャンセル</source>
      <translation>Cancel</translation>
    </message>
    <message>
      <source>このコラムを隠す</source>
      <translation>Hide this column</translation>
    </message>
    <message>
      <source>幅を初期値に戻す</source>
      <translation>Restore default widths</translation>
    </message>
    <message>
      <source>カート情報</source>
      <translation>Cartridge information</translation>
    </message>
    <message>
      <source>吸出しするバンク数:</source>
      <translation>Banks to dump:</translation>
    </message>
    <message>
      <source>カート吸出し</source>
      <translation>Dump cartridge</translation>
    </message>
    <message>
      <source>吸出し終了</source>
      <translation>Close dumper</translation>
    </message>
    <message>
      <source>カートから吸出し中 ... CTRL-Cでキャンセル</source>
      <translation>Dumping the cartridge ... CTRL-C cancels</translation>
    </message>
    <message>
      <source>履歴を消去</source>
      <translation>Clear log</translation>
    </message>
    <message>
      <source>履歴を保存...</source>
      <translation>Save log...</translation>
    </message>
    <message>
      <source>履歴</source>
      <translation>Log</translation>
    </message>
    <message>
      <source>ロムフォルダ</source>
      <translation>ROM folders</translation>
    </message>
    <message>
      <source>マルチロム</source>
      <translation>MultiROM</translation>
    </message>
    <message>
      <source>パッチファイル</source>
      <translation>Patches</translation>
    </message>
    <message>
      <source>ロムフォルダを再読込</source>
      <translation>Rescan ROM folders</translation>
    </message>
    <message>
      <source>INIファイルを再読込</source>
      <translation>Reload INI files</translation>
    </message>
    <message>
      <source>ロム吸出し</source>
      <translation>ROM dumper</translation>
    </message>
    <message>
      <source>オプション</source>
      <translation>Options</translation>
    </message>
    <message>
      <source>リスト読込</source>
      <translation>Load list</translation>
    </message>
    <message>
      <source>リスト保存</source>
      <translation>Save list</translation>
    </message>
    <message>
      <source>マルチロムをディスクに保存</source>
      <translation>Save MultiROM to disk</translation>
    </message>
    <message>
      <source>IPSファイル閲覧</source>
      <translation>Browse for an IPS file</translation>
    </message>
    <message>
      <source>書込む前にSRAMをバックアップ</source>
      <translation>Back up SRAM before writing</translation>
    </message>
    <message>
      <source>選択を保存 (SRAM --&gt; PC)</source>
      <translation>Save selection (SRAM --&gt; PC)</translation>
    </message>
    <message>
      <source>選択を読込 (PC --&gt; SRAM)</source>
      <translation>Load selection (PC --&gt; SRAM)</translation>
    </message>
    <message>
      <source>SRAMのバックアップ</source>
      <translation>SRAM backups</translation>
    </message>
    <message>
      <source>マルチロムを書込む</source>
      <translation>Flash MultiROM</translation>
    </message>
    <message>
      <source>すべてのコラムを表示する</source>
      <translation>Show all columns</translation>
    </message>
    <message>
      <source>ロム消去</source>
      <translation>Remove ROM</translation>
    </message>
    <message>
      <source>マルチロムのメニューをプレビュー</source>
      <translation>Preview the MultiROM menu</translation>
    </message>
    <message>
      <source>プレビュー</source>
      <translation>Preview</translation>
    </message>
    <message>
      <source>プレビュー - VELTOR</source>
      <translation>Preview - VELTOR</translation>
    </message>
    <message>
      <source>VELTOR -警告</source>
      <translation>VELTOR - Warning</translation>
    </message>
    <message>
      <source>警告:</source>
      <translation>Warning:</translation>
    </message>
    <message>
      <source>次回もこの警告を表示する</source>
      <translation>Show this warning next time</translation>
    </message>
    <message>
      <source>VELTORオプション</source>
      <translation>VELTOR Options</translation>
    </message>
    <message>
      <source>自動</source>
      <translation>Automatic</translation>
    </message>
    <message>
      <source>ユーザ:</source>
      <translation>User:</translation>
    </message>
    <message>
      <source>Paravox無</source>
      <translation>No Paravox</translation>
    </message>
    <message>
      <source>すべてのポートをスキャンすると印刷に影響する場合があります</source>
      <translation>Scanning all ports may disturb printing</translation>
    </message>
    <message>
      <source>スキャン間隔</source>
      <translation>Scan interval</translation>
    </message>
    <message>
      <source>アドバンスメニュー使用</source>
      <translation>Use the advanced menu</translation>
    </message>
    <message>
      <source>メニューの設定をゲームボーイ上で変更できます</source>
      <translation>The menu's settings can be changed on the Game Boy</translation>
    </message>
    <message>
      <source>テキスト色</source>
      <translation>Text colour</translation>
    </message>
    <message>
      <source>背景色</source>
      <translation>Background colour</translation>
    </message>
    <message>
      <source>スタンダード</source>
      <translation>Standard</translation>
    </message>
    <message>
      <source>インターフェイス</source>
      <translation>Interface</translation>
    </message>
    <message>
      <source>リスト内ロムをハイライト</source>
      <translation>Highlight ROMs in the list</translation>
    </message>
    <message>
      <source>アイドル状態でリサイズ</source>
      <translation>Strip sizes while idle</translation>
    </message>
    <message>
      <source>デフォルトでリサイズ</source>
      <translation>Strip when adding</translation>
    </message>
    <message>
      <source>横スクロールバーを表示</source>
      <translation>Show horizontal scroll bars</translation>
    </message>
    <message>
      <source>VXLファイルを関連付け</source>
      <translation>Associate .vxl files</translation>
    </message>
    <message>
      <source>バックアップを保存</source>
      <translation>Keep backups</translation>
    </message>
    <message>
      <source>一時ファイル用フォルダ</source>
      <translation>Folder for temporary files</translation>
    </message>
    <message>
      <source>言語 / Language</source>
      <translation>Language</translation>
    </message>
    <message>
      <source>日本語</source>
      <translation>Japanese</translation>
    </message>
    <message>
      <source>エミュレータ</source>
      <translation>Emulator</translation>
    </message>
    <message>
      <source>エミュレータを選択</source>
      <translation>Choose the emulator</translation>
    </message>
    <message>
      <source>ファイル名を’で囲む</source>
      <translation>Put the file name in quotes</translation>
    </message>
    <message>
      <source>DOS用にリネーム</source>
      <translation>Rename for DOS</translation>
    </message>
    <message>
      <source>アンインストール</source>
      <translation>Uninstall</translation>
    </message>
    <message>
      <source>レジストリを消去し終了</source>
      <translation>Delete the settings and quit</translation>
    </message>
    <message>
      <source>メインウィンドウに戻る</source>
      <translation>Back to the main window</translation>
    </message>
    <message>
      <source>言語は次回の起動から変わります。</source>
      <translation>The language changes at the next start.</translation>
    </message>
    <message>
      <source>パッチを追加</source>
      <translation>Add patch</translation>
    </message>
    <message>
      <source>選択したパッチを消去</source>
      <translation>Delete the selected patch</translation>
    </message>
    <message>
      <source>説明.</source>
      <translation>Description</translation>
    </message>
    <message>
      <source>種類</source>
      <translation>Kind</translation>
    </message>
    <message>
      <source>SRAMのバックアップ - VELTOR</source>
      <translation>SRAM backups - VELTOR</translation>
    </message>
    <message>
      <source>日付</source>
      <translation>Date</translation>
    </message>
    <message>
      <source>カートリッジ</source>
      <translation>Cartridge</translation>
    </message>
    <message>
      <source>ゲーム</source>
      <translation>Games</translation>
    </message>
    <message>
      <source>復元</source>
      <translation>Restore</translation>
    </message>
    <message>
      <source>選択されたゲームからPCへSRAMを転送する</source>
      <translation>Transfer SRAM from the selected game to the PC</translation>
    </message>
    <message>
      <source>選択されたゲームのSRAMをPCから転送する.</source>
      <translation>Transfer the selected game's SRAM from the PC</translation>
    </message>
    <message>
      <source>バックアップ</source>
      <translation>Backups</translation>
    </message>
    <message>
      <source>中止</source>
      <translation>Stop</translation>
    </message>
    <message>
      <source>カートを再読込</source>
      <translation>Re-read cartridge</translation>
    </message>
    <message>
      <source>パラレルポート</source>
      <translation>Parallel ports</translation>
    </message>
    <message>
      <source>クリックでアドレスをユーザ欄へ</source>
      <translation>Click: the address into the user field</translation>
    </message>
    <message>
      <source>仮想Paravox (ハードウェアなし)</source>
      <translation>virtual Paravox (no hardware)</translation>
    </message>
    <message>
      <source>ハードウェアなしで試す: 次回の起動から</source>
      <translation>Try it without hardware: from the next start</translation>
    </message>
    <message>
      <source>ポートが見つかりません</source>
      <translation>No port found</translation>
    </message>
    <message>
      <source>ユーザのポートはありません: </source>
      <translation>The user's port is not there: </translation>
    </message>
    <message>
      <source>DATファイル</source>
      <translation>DAT files</translation>
    </message>
    <message>
      <source>ダンプとイメージをこのDATファイル（Logiqx XMLまたはclrmamepro）と照合します</source>
      <translation>Dumps and images are checked against these DAT files (Logiqx XML or clrmamepro)</translation>
    </message>
    <message>
      <source>追加...</source>
      <translation>Add...</translation>
    </message>
    <message>
      <source>DATファイルを追加</source>
      <translation>Add a DAT file</translation>
    </message>
    <message>
      <source>削除</source>
      <translation>Remove</translation>
    </message>
    <message>
      <source>選択したDATファイルを削除</source>
      <translation>Remove the selected DAT files</translation>
    </message>
    <message>
      <source>DATと照合</source>
      <translation>Check against DATs</translation>
    </message>
    <message>
      <source>選択したロムをオプションのDATファイルで調べる</source>
      <translation>Look the selected ROMs up in the DAT files of the options</translation>
    </message>
    <message>
      <source>タイトルかファイル名で絞り込む (Ctrl+F)</source>
      <translation>Filter by title or file name (Ctrl+F)</translation>
    </message>
    <message>
      <source>ロムを検索</source>
      <translation>Search ROMs</translation>
    </message>
    <message>
      <source>タイトルかファイル名にこの文字を含むロムだけを表示 (Escで消去)</source>
      <translation>Show only the ROMs whose title or file name holds this text (Esc clears it)</translation>
    </message>
    <message>
      <source>検索を消去</source>
      <translation>Clear the search</translation>
    </message>
    <message>
      <source>%1 / %2 件</source>
      <translation>%1 of %2 ROMs</translation>
    </message>
    <message>
      <source>%1 件</source>
      <translation>%1 ROMs</translation>
    </message>
    <message>
      <source>エミュレータ用に保存</source>
      <translation>Save for emulators</translation>
    </message>
    <message>
      <source>ゲームのRAMだけを保存します（2 kbitは512バイト）。エミュレータが読む形式です</source>
      <translation>Save exactly the game&apos;s RAM (512 bytes for 2 kbit), the form emulators read</translation>
    </message>
    <message>
      <source>リストの%1本のゲームをすべて消去しますか?</source>
      <translation>Remove all %1 games from the list?</translation>
    </message>
    <message>
      <source>今のリストには保存されていない変更があります。
「%1」を読み込んで今のリストを捨てますか?</source>
      <translation>The current list has unsaved changes.
Load &quot;%1&quot; and discard the current list?</translation>
    </message>
  </context>
</TS>
