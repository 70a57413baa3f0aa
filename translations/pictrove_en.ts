<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ja">
<context>
    <name>pictrove::Error</name>
    <message>
        <source>メモリが足りません</source>
        <translation>Out of memory</translation>
    </message>
    <message>
        <source>整数のオーバーフロー</source>
        <translation>Integer overflow</translation>
    </message>
    <message>
        <source>範囲チェックエラー</source>
        <translation>Range check error</translation>
    </message>
    <message>
        <source>ストリームの読み込みエラー</source>
        <translation>Stream read error</translation>
    </message>
    <message>
        <source>ストリームの書き込みエラー</source>
        <translation>Stream write error</translation>
    </message>
    <message>
        <source>ビットマップイメージが不正です</source>
        <translation>Bitmap image is not valid</translation>
    </message>
    <message>
        <source>ファイル %1 は開けません</source>
        <translation>Cannot open file %1</translation>
    </message>
    <message>
        <source>ファイル %1 を作成できません</source>
        <translation>Cannot create file %1</translation>
    </message>
    <message>
        <source>リストのインデックスが範囲を超えています (%1)</source>
        <translation>List index out of bounds (%1)</translation>
    </message>
</context>
<context>
    <name>pictrove::ErrorText</name>
    <message>
        <source>PNG 圧縮の画像です。--modern を付けると読めます</source>
        <translation>PNG-compressed image; --modern reads it</translation>
    </message>
    <message>
        <source>設定の「%1」で「%2」を選ぶと、このアイコンも読めます。</source>
        <translation>Turn on “%2” on the “%1” page of the settings to read this icon too.</translation>
    </message>
    <message>
        <source>このファイルを飛ばして続ける(&amp;S)</source>
        <translation>&amp;Skip This File and Continue</translation>
    </message>
</context>
<context>
    <name>pictrove::TMainForm</name>
    <message>
        <source>警告: %1</source>
        <translation>Warning: %1</translation>
    </message>
    <message>
        <source>（ほか %1 件）</source>
        <translation>(%1 more)</translation>
    </message>
    <message>
        <source>ﾌｧｲﾙ(&amp;F)</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>新規(&amp;N)</source>
        <translation>&amp;New</translation>
    </message>
    <message>
        <source>ﾌｧｲﾙを選択して抽出(&amp;O)...</source>
        <translation>&amp;Extract from Files…</translation>
    </message>
    <message>
        <source>ﾃﾞｨﾚｸﾄﾘから一括して抽出(&amp;D)</source>
        <translation>E&amp;xtract from Folder…</translation>
    </message>
    <message>
        <source>ﾗｲﾌﾞﾗﾘ保存(&amp;A)...</source>
        <translation>Save as &amp;Library…</translation>
    </message>
    <message>
        <source>終了(&amp;X)</source>
        <translation>&amp;Quit</translation>
    </message>
    <message>
        <source>ｱｲｺﾝ(&amp;I)</source>
        <translation>&amp;Icon</translation>
    </message>
    <message>
        <source>ICO / CUR形式で保存(&amp;I)</source>
        <translation>Save as &amp;ICO / CUR</translation>
    </message>
    <message>
        <source>BMP形式で保存(&amp;B)</source>
        <translation>Save as &amp;BMP</translation>
    </message>
    <message>
        <source>GIF形式で保存(&amp;G)</source>
        <translation>Save as &amp;GIF</translation>
    </message>
    <message>
        <source>PNG形式で保存(&amp;P)</source>
        <translation>Save as &amp;PNG</translation>
    </message>
    <message>
        <source>DLL形式で保存(&amp;L)</source>
        <translation>Save as D&amp;LL</translation>
    </message>
    <message>
        <source>削除(&amp;D)</source>
        <translation>&amp;Delete</translation>
    </message>
    <message>
        <source>コピー(&amp;C)</source>
        <translation>&amp;Copy</translation>
    </message>
    <message>
        <source>全選択反転(&amp;A)</source>
        <translation>In&amp;vert Selection</translation>
    </message>
    <message>
        <source>表示(&amp;V)</source>
        <translation>&amp;View</translation>
    </message>
    <message>
        <source>大きいｱｲｺﾝ(&amp;G)</source>
        <translation>Lar&amp;ge Icons</translation>
    </message>
    <message>
        <source>小さいｱｲｺﾝ(&amp;M)</source>
        <translation>S&amp;mall Icons</translation>
    </message>
    <message>
        <source>一覧(&amp;L)</source>
        <translation>&amp;List</translation>
    </message>
    <message>
        <source>詳細(&amp;D)</source>
        <translation>&amp;Details</translation>
    </message>
    <message>
        <source>ｵﾌﾟｼｮﾝ(&amp;O)</source>
        <translation>&amp;Options</translation>
    </message>
    <message>
        <source>設定(&amp;S)</source>
        <translation>&amp;Settings…</translation>
    </message>
    <message>
        <source>ﾍﾙﾌﾟ(&amp;H)</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>目次(&amp;C)</source>
        <translation>&amp;Contents</translation>
    </message>
    <message>
        <source>Zevrant ホームページ(&amp;P)</source>
        <translation>Zevrant &amp;Home Page</translation>
    </message>
    <message>
        <source>ﾊﾞｰｼﾞｮﾝ情報(&amp;A)...</source>
        <translation>&amp;About…</translation>
    </message>
    <message>
        <source>全ｸﾘｱ</source>
        <translation>Clear all</translation>
    </message>
    <message>
        <source>ﾌｧｲﾙ選択抽出</source>
        <translation>Extract from files</translation>
    </message>
    <message>
        <source>ﾃﾞｨﾚｸﾄﾘ一括抽出</source>
        <translation>Extract from a folder</translation>
    </message>
    <message>
        <source>ﾗｲﾌﾞﾗﾘ保存</source>
        <translation>Save as library</translation>
    </message>
    <message>
        <source>ICO / CUR形式で保存</source>
        <translation>Save as ICO / CUR</translation>
    </message>
    <message>
        <source>BMP形式で保存</source>
        <translation>Save as BMP</translation>
    </message>
    <message>
        <source>GIF形式で保存</source>
        <translation>Save as GIF</translation>
    </message>
    <message>
        <source>PNG形式で保存</source>
        <translation>Save as PNG</translation>
    </message>
    <message>
        <source>DLL形式で保存</source>
        <translation>Save as DLL</translation>
    </message>
    <message>
        <source>ｱｲﾃﾑ削除</source>
        <translation>Delete items</translation>
    </message>
    <message>
        <source>ﾋﾞｭｰの切り替え</source>
        <translation>Change view</translation>
    </message>
    <message>
        <source>ICO/CUR形式で保存</source>
        <translation>Save as ICO/CUR</translation>
    </message>
    <message>
        <source>ライブラリ保存</source>
        <translation>Save as library</translation>
    </message>
    <message>
        <source>削除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>コピー</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>全クリア</source>
        <translation>Clear all</translation>
    </message>
    <message>
        <source>ファイルを選択して抽出</source>
        <translation>Extract from files</translation>
    </message>
    <message>
        <source>ディレクトリから一括して抽出</source>
        <translation>Extract from a folder</translation>
    </message>
    <message>
        <source>全選択反転</source>
        <translation>Invert selection</translation>
    </message>
    <message>
        <source>一括抽出するディレクトリの選択</source>
        <translation>Choose the folder to extract from</translation>
    </message>
    <message>
        <source>選択されたアイテムを削除します。</source>
        <translation>The selected items will be deleted.</translation>
    </message>
    <message>
        <source>全アイテムを削除します。</source>
        <translation>All items will be deleted.</translation>
    </message>
    <message>
        <source>確認</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>よろしいですか？</source>
        <translation>Are you sure?</translation>
    </message>
    <message>
        <source>2 色の画像は GIF にできないため、%1 個の項目を保存しませんでした（最初の項目：%2）</source>
        <translation>Rows not saved, as a 2-colour image has no GIF: %1 (the first: %2)</translation>
    </message>
    <message>
        <source>ライブラリに入れられる画像は %1 個までです（選んだ項目：%2 個）</source>
        <translation>A library holds at most %1 images (rows selected: %2)</translation>
    </message>
    <message>
        <source>アイコンファイル %1 個は 256 ピクセルの画像で始まるため読めません（設定の「%2」の「%3」で読めます）</source>
        <translation>%1 icon files start with a 256-pixel image and were not read (“%3” on the “%2” page of the settings reads them)</translation>
    </message>
    <message>
        <source>（ほか %1 件）</source>
        <translation>(and %1 more)</translation>
    </message>
    <message>
        <source>ヘルプを開くプログラムがありません。</source>
        <translation>There is no program to open the help page.</translation>
    </message>
    <message>
        <source>警告の一覧（%1 件）...</source>
        <translation>Warnings (%1)...</translation>
    </message>
</context>
<context>
    <name>pictrove::TAboutBox</name>
    <message>
        <source>ﾊﾞｰｼﾞｮﾝ情報</source>
        <translation>About</translation>
    </message>
</context>
<context>
    <name>pictrove::TItemModel</name>
    <message>
        <source> 名前 </source>
        <translation> Name </translation>
    </message>
    <message>
        <source>ｻｲｽﾞ</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>色数</source>
        <translation>Colors</translation>
    </message>
    <message>
        <source>ﾀｲﾌﾟ</source>
        <translation>Type</translation>
    </message>
    <message>
        <source> 抽出元</source>
        <translation> Source</translation>
    </message>
    <message>
        <source>%1色</source>
        <translation>%1 colors</translation>
    </message>
</context>
<context>
    <name>pictrove::TProgressMsg</name>
    <message>
        <source>ただいま処理中です</source>
        <translation>Working, please wait</translation>
    </message>
    <message>
        <source>ｷｬﾝｾﾙ</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>アイテム数 ＝ %1</source>
        <translation>Items = %1</translation>
    </message>
</context>
<context>
    <name>pictrove::TSettingDlg</name>
    <message>
        <source>設定</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>ｷｬﾝｾﾙ</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>確認ﾒｯｾｰｼﾞ</source>
        <translation>Confirmations</translation>
    </message>
    <message>
        <source>削除の確認メッセージ</source>
        <translation>Ask before deleting</translation>
    </message>
    <message>
        <source>上書きの確認メッセージ</source>
        <translation>Ask before overwriting</translation>
    </message>
    <message>
        <source>背景色</source>
        <translation>Background</translation>
    </message>
    <message>
        <source>透過PNG・GIFで保存</source>
        <translation>Keep transparency in PNG and GIF</translation>
    </message>
    <message>
        <source>BMP/GIF形式で出力する時の背景色を選択してください。</source>
        <translation>Choose the background color for BMP and GIF output.</translation>
    </message>
    <message>
        <source>サンプル表示</source>
        <translation>Sample</translation>
    </message>
    <message>
        <source>抽出方法</source>
        <translation>Extraction</translation>
    </message>
    <message>
        <source>ヘッダーサーチ</source>
        <translation>Header search</translation>
    </message>
    <message>
        <source>３２ビットＤＬＬ構造解析</source>
        <translation>32-bit DLL structure analysis</translation>
    </message>
    <message>
        <source>PNG圧縮アイコンと64ビットファイルも読む</source>
        <translation>Also read PNG-compressed icons and 64-bit files</translation>
    </message>
    <message>
        <source>アーカイブとディスクイメージの中も探す</source>
        <translation>Also look inside archives and disk images</translation>
    </message>
    <message>
        <source>アニメーションカーソルをカーソルとして読む</source>
        <translation>Read animated cursors as cursors</translation>
    </message>
</context>
<context>
    <name>pictrove::TWarningsDialog</name>
    <message>
        <source>警告（%1 件）</source>
        <translation>Warnings (%1)</translation>
    </message>
    <message>
        <source>コピー(&amp;C)</source>
        <translation>&amp;Copy</translation>
    </message>
</context>
<context>
    <name>pictrove::Workflow</name>
    <message>
        <source>上書きの確認</source>
        <translation>Confirm Overwrite</translation>
    </message>
    <message>
        <source>既に存在するファイルを上書きします。
よろしいですか？</source>
        <translation>Existing files will be replaced.
Are you sure?</translation>
    </message>
    <message>
        <source>ICO / CUR 形式で保存するディレクトリの選択</source>
        <translation>Choose the folder for the ICO / CUR files</translation>
    </message>
    <message>
        <source>Bitmap形式で保存するディレクトリの選択</source>
        <translation>Choose the folder for the bitmap files</translation>
    </message>
    <message>
        <source>GIF形式で保存するディレクトリの選択</source>
        <translation>Choose the folder for the GIF files</translation>
    </message>
    <message>
        <source>PNG形式で保存するディレクトリの選択</source>
        <translation>Choose the folder for the PNG files</translation>
    </message>
    <message>
        <source>名前に使えない文字（/）が含まれています</source>
        <translation>The name holds a character names cannot have (/)</translation>
    </message>
    <message>
        <source>名前に使えない文字（NUL）が含まれています</source>
        <translation>The name holds a character names cannot have (NUL)</translation>
    </message>
</context>
</TS>
