#include "shell/usage.h"

#include "values/bilingual.h"
#include "values/unicode.h"

namespace vesk::shell {

std::u16string UsageText() {
  return Bilingual(
      u"使い方:\n"
      u"  vesk スクリプト[.vsk] [引数...] [-R回数]  スクリプトを実行する\n"
      u"  vesk --check スクリプト[.vsk]             組み立て、コンパイル、チェックだけ"
      u"(実行しない)\n"
      u"  vesk --help | --version                  この説明 | バージョン\n"
      u"Windows の vesk.exe だけ:\n"
      u"  vesk.exe                                 メイン画面\n"
      u"  vesk.exe /console ...                    無人実行: PRINT 行とエラーを標準出力と"
      u"標準エラーへ、\n"
      u"                                           メッセージボックスなし (VESK_CONSOLE=1 "
      u"でも同じ)\n"
      u"  vesk.exe /k | /l スクリプト              起動中の VESK に渡す (/k 実行, /l 読み込み)\n"
      u"  vesk.exe /rec                            記録を始める\n"
      u"  vesk.exe /a スクリプト [出力]            暗号化した形で書く\n"
      u"  vesk.exe /_exe_bild スクリプト フォルダ  実行ファイル作成の準備\n"
      u"スクリプトの後の引数は PARAM_STR に入ります。-R3 は 3 回実行します。\n"
      u"終了コード:\n"
      u"  0    正常終了、または EXITEXIT の値\n"
      u"  1    --check がエラーを見つけた (ファイル:行: メッセージ の形で出力)\n"
      u"  100  処理されなかったスクリプトエラー\n"
      u"  101  コンパイルか実行前のチェックが見つけたエラー\n"
      u"  102  スクリプトファイルがない\n"
      u"  103  CALL で取り込むファイルがない\n"
      u"  104  VESK の内部エラー (スクリプトの誤りではありません)\n"
      u"  105  ほかの VESK が動いていて NotMultiplex が起動を断った\n",
      u"Usage:\n"
      u"  vesk script[.vsk] [parameter...] [-Rn]   run a script\n"
      u"  vesk --check script[.vsk]                assemble, compile and check a script, run "
      u"nothing\n"
      u"  vesk --help | --version                  this text | the version\n"
      u"Windows program vesk.exe only:\n"
      u"  vesk.exe                                 the main window\n"
      u"  vesk.exe /console ...                    unattended: PRINT lines and errors to "
      u"standard output\n"
      u"                                           and error, no message box (also "
      u"VESK_CONSOLE=1)\n"
      u"  vesk.exe /k | /l script                  hand the script to a running VESK (/k play, "
      u"/l load)\n"
      u"  vesk.exe /rec                            start recording\n"
      u"  vesk.exe /a script [out]                 write the script in scrambled form\n"
      u"  vesk.exe /_exe_bild script folder        prepare a script for building an "
      u"executable\n"
      u"Parameters after the script reach it as PARAM_STR; -R3 runs it 3 times.\n"
      u"Exit codes:\n"
      u"  0    normal end, or the script's EXITEXIT value\n"
      u"  1    --check found errors (printed as file:line: message)\n"
      u"  100  an unhandled script error\n"
      u"  101  an error found by compiling or by the check before the run\n"
      u"  102  the script file does not exist\n"
      u"  103  a file included by CALL does not exist\n"
      u"  104  an internal error of VESK (not a fault of the script)\n"
      u"  105  another VESK runs and the setting NotMultiplex refused this start\n");
}

std::u16string VersionText() {
  return u"VESK " + values::Utf8ToUtf16(VESK_VERSION) + u"\n";
}

std::optional<std::u16string> InformationRequested(const std::vector<std::u16string>& arguments) {
  if (arguments.empty()) {
    return std::nullopt;
  }
  if (arguments.front() == kHelpOption) {
    return UsageText();
  }
  if (arguments.front() == kVersionOption) {
    return VersionText();
  }
  return std::nullopt;
}

void WriteInformation(platform::Host& host, std::u16string_view text) {
  if (!host.system.WriteStdout(values::Utf16ToUtf8(text))) {
    host.dialogs.ShowMessage(text, u"VESK");
  }
}

}  // namespace vesk::shell
