// Loads editors/vsk (its package.json, the grammar it names) in the TextMate tokenizer
// that editors use, tokenizes grammar_sample.vsk and checks the scope of chosen tokens.
// Usage: node grammar_test.js <editors/vsk folder> <sample>; needs vscode-textmate and
// vscode-oniguruma on NODE_PATH (tools/setup.sh installs them in /opt/vesk-deps/node).
"use strict";
const fs = require("fs");
const path = require("path");

let textmate, oniguruma;
try {
  textmate = require("vscode-textmate");
  oniguruma = require("vscode-oniguruma");
} catch (error) {
  console.log("vscode-textmate or vscode-oniguruma is missing: run tools/setup.sh");
  console.log("grammar: 0 passed, 1 failed");
  process.exit(1);
}

// [line (1-based), token text, a scope the token must have]; null: no scope but source.vsk.
const EXPECTED = [
  [1, "// A sample for the grammar test: each line's tokens are checked in grammar_test.js.", "comment.line.double-slash.vsk"],
  [2, "OPTION", "storage.type.vsk"],
  [3, "DIM", "storage.type.vsk"],
  [4, "IFB", "keyword.control.vsk"],
  [4, "THEN", "keyword.control.vsk"],
  [4, "0", "constant.numeric.vsk"],
  [5, "PRINT", "keyword.control.vsk"],
  [5, "<#TAB>", "constant.character.escape.vsk"],
  [5, "here", "string.quoted.double.vsk"],
  [5, "COPY", "support.function.builtin.vsk"],
  [5, "// comment", "comment.line.double-slash.vsk"],
  [6, "ENDIF", "keyword.control.vsk"],
  [7, "GETID", "support.function.builtin.vsk"],
  [7, "Notepad", "string.quoted.double.vsk"],
  [8, "$1F", "constant.numeric.hex.vsk"],
  [8, "2.5", "constant.numeric.vsk"],
  [8, "MOD", "keyword.operator.word.vsk"],
  [9, "CLKITEM", "support.function.builtin.vsk"],
  [9, "CLK_BTN", "support.constant.vsk"],
  [9, "OR", "keyword.operator.word.vsk"],
  [9, "CLK_SHORT", "support.constant.vsk"],
  [10, "G_TIME_YY4", "variable.language.time.vsk"],
  [10, "TRY_ERRMSG", "variable.language.vsk"],
  [10, "VK_A", "support.constant.vsk"],
  [10, "SLCT_3", "support.constant.vsk"],
  [11, "copy_of_total", null],
  [12, "TEXTBLOCK", "keyword.other.textblock.vsk"],
  [13, "SELECT * FROM t // kept", "string.unquoted.textblock.vsk"],
  [14, "ENDTEXTBLOCK", "keyword.other.textblock.vsk"],
];

async function main() {
  const [folder, samplePath] = process.argv.slice(2);
  const manifest = JSON.parse(fs.readFileSync(path.join(folder, "package.json"), "utf8"));
  const grammarPath = path.join(folder, manifest.contributes.grammars[0].path);
  const grammarText = fs.readFileSync(grammarPath, "utf8");
  JSON.parse(grammarText);  // valid JSON, or this throws

  const wasm = fs.readFileSync(require.resolve("vscode-oniguruma/release/onig.wasm"));
  await oniguruma.loadWASM(wasm.buffer.slice(wasm.byteOffset, wasm.byteOffset + wasm.byteLength));
  const registry = new textmate.Registry({
    onigLib: Promise.resolve({
      createOnigScanner: (patterns) => new oniguruma.OnigScanner(patterns),
      createOnigString: (text) => new oniguruma.OnigString(text),
    }),
    loadGrammar: async (scopeName) =>
      scopeName === "source.vsk" ? textmate.parseRawGrammar(grammarText, grammarPath) : null,
  });
  const grammar = await registry.loadGrammar("source.vsk");
  if (!grammar) throw new Error("the grammar did not load");

  const lines = fs.readFileSync(samplePath, "utf8").split(/\r?\n/);
  const tokensOfLine = [];
  let stack = textmate.INITIAL;
  for (const line of lines) {
    const result = grammar.tokenizeLine(line, stack);
    tokensOfLine.push(result.tokens.map((t) => ({
      text: line.substring(t.startIndex, t.endIndex), scopes: t.scopes })));
    stack = result.ruleStack;
  }

  let passed = 0, failed = 0;
  for (const [lineNumber, text, scope] of EXPECTED) {
    const tokens = tokensOfLine[lineNumber - 1] || [];
    const token = tokens.find((t) => t.text.trim() === text);
    let problem = "";
    if (!token) {
      problem = `no token "${text}" (tokens: ${JSON.stringify(tokens.map((t) => t.text))})`;
    } else if (scope === null ? token.scopes.length !== 1 : !token.scopes.includes(scope)) {
      problem = `"${text}" has scopes ${token.scopes.join(" ")}, expected ${scope || "none"}`;
    }
    if (problem) {
      failed++;
      console.log(`FAIL sample line ${lineNumber}: ${problem}`);
    } else {
      passed++;
    }
  }
  // The problem matchers read `file:line: message`, also with a drive letter in the path, and
  // `file: message` for an error of no single line (a missing include); each line is read by
  // one matcher only.
  const [linePattern, filePattern] = manifest.contributes.problemPatterns;
  for (const [line, file, number, message] of [
    ["C:\\jobs\\nightly.vsk:12: It isn't defined: X", "C:\\jobs\\nightly.vsk", "12", "It isn't defined: X"],
    ["scripts/a b.vsk:3: a: b", "scripts/a b.vsk", "3", "a: b"],
    ["scripts/a.vsk:3: FILE Not Found :scripts/b.vsk: x", "scripts/a.vsk", "3", "FILE Not Found :scripts/b.vsk: x"],
    ["C:\\jobs\\nightly.VSK: FILE Not Found :C:\\JOBS\\LIB.VSK", "C:\\jobs\\nightly.VSK", null, "FILE Not Found :C:\\JOBS\\LIB.VSK"],
    ["/tmp/pm/a.vsk: FILE Not Found :/TMP/PM/NOTHERE.VSK", "/tmp/pm/a.vsk", null, "FILE Not Found :/TMP/PM/NOTHERE.VSK"],
  ]) {
    const byLine = new RegExp(linePattern.regexp).exec(line);
    const byFile = new RegExp(filePattern.regexp).exec(line);
    const ok = number !== null
      ? byLine && !byFile && byLine[linePattern.file] === file &&
        byLine[linePattern.line] === number && byLine[linePattern.message] === message
      : byFile && !byLine && filePattern.kind === "file" &&
        byFile[filePattern.file] === file && byFile[filePattern.message] === message;
    if (ok) {
      passed++;
    } else {
      failed++;
      console.log(`FAIL problem patterns on ${JSON.stringify(line)}: ` +
                  `${JSON.stringify(byLine)} ${JSON.stringify(byFile)}`);
    }
  }
  console.log(`grammar: ${passed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
}

main().catch((error) => {
  console.log(String(error && error.stack || error));
  console.log("grammar: 0 passed, 1 failed");
  process.exit(1);
});
