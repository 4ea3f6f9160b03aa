#!/usr/bin/env node
// Builds the built-in syntax set of the highlighting engine: converts the
// TextMate grammars of the npm package tm-grammars into sublime-syntax
// definitions, and packs them with a plain-text definition into one blob
// that the build reads on (platform/highlight/compiler/compile_syntaxes.cpp
// keeps each definition as its read tree, see src/builtin.cpp):
//
//   "DVXSYN1\n", index lines "kind\tname\tscope\ttokens\thidden\toffset\tpacked\tsize\n",
//   a blank line, then each entry's text deflated (zlib) on its own.
//
// Kind S is a definition, N the licence and attribution texts of the
// grammars, which travel with them. Grammars under a copyleft licence are
// left out, and so is PowerShell, whose definition the program brings
// itself.
//
// Usage: builtin_syntaxes.mjs GRAMMARS_PACKAGE_DIR OUT_BLOB [--dir DIR]
// (with --dir, the converted files are also written there, to read them).
//
// The conversion keeps what the sublime-syntax format can say:
// - match rules become patterns with scope and captures;
// - begin/end rules push a context of their own (name as meta_scope,
//   contentName as meta_content_scope), whose first pattern is the end
//   (last with applyEndPatternLast), popping;
// - begin/while rules embed a context that escapes at a line where the
//   while pattern no longer matches;
// - includes of the repository, $self and $base, and other grammars by
//   scope (scope:X, scope:X#name);
// - a repository entry becomes the context of its name.
// Left out: patterns inside captures, injections, $N in scope names (an
// atom holding one is dropped), and the captures of a while pattern that
// refers to the begin's groups.
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { deflateSync } from "node:zlib";

const [pkgDir, outBlob, ...rest] = process.argv.slice(2);
if (!pkgDir || !outBlob) {
    console.error("usage: builtin_syntaxes.mjs GRAMMARS_PACKAGE_DIR OUT_BLOB [--dir DIR]");
    process.exit(2);
}
const dumpDir = rest[0] === "--dir" ? rest[1] : null;

const LEFT_OUT_LICENCES = new Set(["GPL-3.0", "GNU"]);
const LEFT_OUT_NAMES = new Set(["powershell"]);
const RESERVED = new Set(["main", "prototype"]);

const pkg = JSON.parse(readFileSync(join(pkgDir, "package.json"), "utf8"));
const { grammars: metas } = await import(pathToFileURL(resolve(pkgDir, "index.js")).href);

// ---- YAML output ----------------------------------------------------------

// Double-quoted YAML scalars take JSON's escapes; a lone surrogate (which
// UTF-8 cannot carry) becomes U+FFFD.
function q(s) {
    return JSON.stringify(String(s).replace(/[\ud800-\udfff]/gu, "\ufffd"));
}
function key(s) {
    return /^[A-Za-z_][A-Za-z0-9_.@~\/-]*$/.test(s) && s !== "true" && s !== "false" && s !== "null" ? s : q(s);
}

function writeItems(out, items, indent) {
    const pad = " ".repeat(indent);
    if (items.length === 0) {
        out.push(`${pad}[]`);
        return;
    }
    for (const item of items) {
        let first = true;
        for (const [k, v] of Object.entries(item)) {
            const lead = first ? `${pad}- ` : `${pad}  `;
            first = false;
            if (v && typeof v === "object") {
                out.push(`${lead}${k}:`);
                for (const [ck, cv] of Object.entries(v)) out.push(`${pad}    ${ck}: ${q(cv)}`);
            } else if (typeof v === "boolean" || typeof v === "number") {
                out.push(`${lead}${k}: ${v}`);
            } else {
                out.push(`${lead}${k}: ${q(v)}`);
            }
        }
    }
}

function writeSyntax(def) {
    const out = ["%YAML 1.2", "---"];
    for (const line of def.header) out.push(`# ${line}`);
    out.push(`name: ${q(def.name)}`);
    out.push(`file_extensions: [${def.tokens.map(q).join(", ")}]`);
    out.push(`scope: ${q(def.scope)}`);
    if (def.firstLineMatch) out.push(`first_line_match: ${q(def.firstLineMatch)}`);
    out.push("contexts:");
    for (const [name, ctx] of def.contexts) {
        out.push(`  ${key(name)}:`);
        const metas = [];
        if (ctx.metaScope) metas.push({ meta_scope: ctx.metaScope });
        if (ctx.metaContentScope) metas.push({ meta_content_scope: ctx.metaContentScope });
        writeItems(out, [...metas, ...ctx.items], 4);
    }
    return out.join("\n") + "\n";
}

// ---- conversion -----------------------------------------------------------

// Scope names without atoms that TextMate fills from captures ($1, ${1:/downcase}).
function scopeName(name) {
    if (typeof name !== "string") return "";
    return name
        .split(/\s+/)
        .map((s) =>
            s
                .split(".")
                .filter((a) => a && !a.includes("$"))
                .join("."),
        )
        .filter((s) => s)
        .join(" ");
}

// The end of the group that opens at `open` (a "("), or -1.
function groupEnd(re, open) {
    let depth = 0;
    let inClass = false;
    for (let i = open; i < re.length; i++) {
        const c = re[i];
        if (c === "\\") {
            i++;
        } else if (inClass) {
            if (c === "]") inClass = false;
        } else if (c === "[") {
            inClass = true;
        } else if (c === "(") {
            depth++;
        } else if (c === ")" && --depth === 0) {
            return i;
        }
    }
    return -1;
}

// A look-behind for one of many words after a non-word character or the
// line's start, "(?<!(?:\W|^)(?:struct|class))", is tried at every length
// the words have, with every word at each. The same look-behind with one
// branch per length, "(?<!\b(?:class)|\b(?:struct))", is tried once per
// length: before a word character, a boundary is just a non-word character
// or the start (a line's start is either).
function splitWordLookBehinds(re) {
    const lead = /\(\?<([!=])\(\?:\\W\|\^\)\(\?:/g;
    let out = "";
    let copied = 0;
    for (let m; (m = lead.exec(re)); ) {
        const end = groupEnd(re, m.index);
        const words = end < 0 ? null : re.slice(m.index + m[0].length, end - 1);
        if (!words || re[end - 1] !== ")" || !/^[A-Za-z_][A-Za-z0-9_]*(\|[A-Za-z_][A-Za-z0-9_]*)*$/.test(words)) continue;
        const byLength = new Map();
        for (const w of words.split("|")) {
            if (!byLength.has(w.length)) byLength.set(w.length, []);
            byLength.get(w.length).push(w);
        }
        const branches = [...byLength.keys()].sort((a, b) => a - b).map((n) => `\\b(?:${byLength.get(n).join("|")})`);
        out += re.slice(copied, m.index) + `(?<${m[1]}${branches.join("|")})`;
        copied = end + 1;
        lead.lastIndex = end + 1;
    }
    return out + re.slice(copied);
}

// The C and C++ grammars open many patterns with a gap of comments, spaces
// or nothing: "(C|\s++|(?<=\W)|(?=\W)|^|\n?$|\A|\Z)". Its branches that take
// nothing leave the same state behind, so that when what follows fails
// after one it fails after every other: tried once, atomically, the gap
// matches the same, without trying the rest of the pattern up to five
// times at every place. (\A implies ^, and \Z implies $.) Together those
// empty branches hold unless word characters stand on both sides, which
// "\b|(?!\w)" says without looking behind.
const EMPTY_GAP_BRANCHES = "|(?<=\\W)|(?=\\W)|^|\\n?$|\\A|\\Z)";
function atomicEmptyGaps(re) {
    return re.split(EMPTY_GAP_BRANCHES).join("|(?>\\b|(?!\\w))|\\n$)");
}

// Before a word, "no word character before" is a word boundary, which the
// regex engine tests without stepping back: "(?<!\w)(?:if|do)" becomes
// "\b(?:if|do)" (unless a quantifier may leave the words out), and
// "(?<!\w)this" becomes "\bthis" (a letter that another follows is there).
function boundedWords(re) {
    const unescaped = String.raw`(?<=(?:^|[^\\])(?:\\\\)*)\(\?<!\\w\)`;
    const words = new RegExp(
        unescaped + String.raw`(\(\?:[A-Za-z_][A-Za-z0-9_]*(?:\|[A-Za-z_][A-Za-z0-9_]*)*\))(?![?*+{])`,
        "g",
    );
    const word = new RegExp(unescaped + "(?=[A-Za-z_][A-Za-z0-9_])", "g");
    return re.replace(words, "\\b$1").replace(word, "\\b");
}

// Two heavy C++ patterns cannot match at most places, which the regex
// engine cannot see; a look-ahead in front says where they may.
// - A call, "((::)?(?:(?!\b(?:__has_cpp_attribute|...", never starts inside
//   a name after a letter: a match there opens with the name's end, and the
//   name from its first letter on would match the same.
// - A member access, "(?:GAP((?<!\w)this(?!\w))|...", starts at a gap, or
//   without a word before at what runs up to "." or "->".
const CALL_HEAD = "((::)?(?:(?!\\b(?:__has_cpp_attribute|";
const MEMBER_PARTS = [
    "((?<!\\w)this(?!\\w))|(?:(?:\\b(?:(?:(?:([0-9a-z]+)|",
    "|(?<=[])]))\\s+{0,1})(?:(\\.\\*?)|(->\\*?))",
];
function guardHeavyPatterns(re) {
    if (re.startsWith(CALL_HEAD)) return `(?!(?<=[A-Z_a-z])[0-9A-Z_a-z])(?:${re})`;
    if (re.startsWith("(?:(") && MEMBER_PARTS.every((p) => re.includes(p)))
        return `(?=[\\s/]|(?<!\\w)[\\w\\\\]*\\s*(?:\\.|->))(?:${re})`;
    return re;
}

// `{{` would read as a variable.
function pattern(re) {
    return boundedWords(guardHeavyPatterns(atomicEmptyGaps(splitWordLookBehinds(String(re))))).replace(/\{\{/g, "{\\{");
}

function captures(caps) {
    if (!caps || typeof caps !== "object") return null;
    const out = {};
    for (const [k, v] of Object.entries(caps)) {
        if (!/^\d+$/.test(k) || Number(k) > 999) continue;
        const s = scopeName(v && v.name);
        if (s) out[Number(k)] = s;
    }
    return Object.keys(out).length ? out : null;
}

function repoName(key) {
    return RESERVED.has(key) ? `${key}_` : key;
}

function convertGrammar(g, meta, tokens) {
    const contexts = new Map();
    const used = new Set(["main"]);
    const ownScope = g.scopeName;

    // Top-level repository names first: other grammars reach them as
    // scope:X#name.
    const top = new Map();
    for (const k of Object.keys(g.repository || {})) {
        const n = repoName(k);
        top.set(k, n);
        used.add(n);
    }
    function fresh(base) {
        let i = 1;
        while (used.has(`${base}@${i}`)) i++;
        const n = `${base}@${i}`;
        used.add(n);
        return n;
    }

    function include(ref, scopes) {
        if (typeof ref !== "string") return null;
        if (ref === "$self" || ref === "$base") return "main";
        if (ref.startsWith("#")) {
            const k = ref.slice(1);
            for (let i = scopes.length - 1; i >= 0; i--) if (scopes[i].has(k)) return scopes[i].get(k);
            return null;
        }
        const hash = ref.indexOf("#");
        const scope = hash < 0 ? ref : ref.slice(0, hash);
        const name = hash < 0 ? null : repoName(ref.slice(hash + 1));
        if (!scope) return null;
        if (scope === ownScope) return name ? (top.has(ref.slice(hash + 1)) ? name : null) : "main";
        return name ? `scope:${scope}#${name}` : `scope:${scope}`;
    }

    // A rule's own repository opens a nested scope of names.
    function withRepository(rule, scopes, owner) {
        if (!rule.repository || typeof rule.repository !== "object") return scopes;
        const names = new Map();
        for (const k of Object.keys(rule.repository)) {
            let n = `${owner}/${k}`;
            while (used.has(n)) n += "~";
            used.add(n);
            names.set(k, n);
        }
        const inner = [...scopes, names];
        for (const [k, r] of Object.entries(rule.repository)) {
            contexts.set(names.get(k), { items: items(r, inner, names.get(k)) });
        }
        return inner;
    }

    function patternsOf(rule, scopes, owner) {
        const out = [];
        for (const p of Array.isArray(rule.patterns) ? rule.patterns : []) out.push(...items(p, scopes, owner));
        return out;
    }

    function items(rule, scopes, owner) {
        if (!rule || typeof rule !== "object") return [];
        scopes = withRepository(rule, scopes, owner);
        if (rule.include !== undefined) {
            const r = include(rule.include, scopes);
            return r ? [{ include: r }] : [];
        }
        const name = scopeName(rule.name);
        if (rule.match !== undefined) {
            const it = { match: pattern(rule.match) };
            if (name) it.scope = name;
            const c = captures(rule.captures);
            if (c) it.captures = c;
            return [it];
        }
        if (rule.begin !== undefined && rule.end !== undefined) {
            const body = fresh(owner);
            const end = { match: pattern(rule.end) };
            const ec = captures(rule.endCaptures) || captures(rule.captures);
            if (ec) end.captures = ec;
            end.pop = true;
            const inner = patternsOf(rule, scopes, owner);
            const ctx = {
                metaScope: name,
                metaContentScope: scopeName(rule.contentName),
                items: rule.applyEndPatternLast ? [...inner, end] : [end, ...inner],
            };
            contexts.set(body, ctx);
            const it = { match: pattern(rule.begin) };
            const bc = captures(rule.beginCaptures) || captures(rule.captures);
            if (bc) it.captures = bc;
            it.push = body;
            return [it];
        }
        if (rule.begin !== undefined && rule.while !== undefined) {
            const body = fresh(owner);
            const inner = patternsOf(rule, scopes, owner);
            // The continuation at the start of each line takes its captures;
            // one that names the begin's groups cannot be said outside a
            // pop or escape, and is left to the inner patterns.
            if (!/\\[1-9]/.test(String(rule.while))) {
                const cont = { match: `^(?:${pattern(rule.while)})` };
                const wc = captures(rule.whileCaptures) || captures(rule.captures);
                if (wc) cont.captures = wc;
                inner.unshift(cont);
            }
            contexts.set(body, { items: inner });
            const it = { match: pattern(rule.begin) };
            if (name) it.scope = name;
            const bc = captures(rule.beginCaptures) || captures(rule.captures);
            if (bc) it.captures = bc;
            it.embed = body;
            const inside = [name, scopeName(rule.contentName)].filter((s) => s).join(" ");
            if (inside) it.embed_scope = inside;
            it.escape = `^(?!(?:${pattern(rule.while)}))`;
            return [it];
        }
        if (rule.begin !== undefined) {
            const it = { match: pattern(rule.begin) };
            if (name) it.scope = name;
            const c = captures(rule.beginCaptures) || captures(rule.captures);
            if (c) it.captures = c;
            return [it];
        }
        return patternsOf(rule, scopes, owner);
    }

    const scopes = [top];
    for (const [k, r] of Object.entries(g.repository || {})) contexts.set(top.get(k), { items: items(r, scopes, top.get(k)) });
    const main = { items: patternsOf(g, scopes, "main") };
    const ordered = new Map([["main", main], ...contexts]);

    const licence = meta.license || "see the notices";
    return {
        header: [
            `Converted from the TextMate grammar "${meta.displayName || meta.name}" of ${pkg.name} ${pkg.version}`,
            `(licence: ${licence}); its notice travels with the built-in set.`,
        ],
        name: meta.displayName || g.name || meta.name,
        tokens,
        scope: ownScope,
        firstLineMatch: typeof g.firstLineMatch === "string" ? pattern(g.firstLineMatch) : null,
        contexts: ordered,
    };
}

// ---- the set --------------------------------------------------------------

const chosen = metas
    .filter((m) => !LEFT_OUT_LICENCES.has(m.license) && !LEFT_OUT_NAMES.has(m.name))
    .sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));

// A grammar's name and aliases belong to it alone; its file types give
// way to another grammar's name or alias.
const claimed = new Map();
for (const m of chosen) for (const t of [m.name, ...(m.aliases || [])]) claimed.set(t.toLowerCase(), m.name);

const entries = [];
const plain = {
    header: ["Plain text: no rules."],
    name: "Plain Text",
    tokens: ["txt", "text", "plain"],
    scope: "text.plain",
    firstLineMatch: null,
    contexts: new Map([["main", { items: [] }]]),
};
entries.push({ def: plain, hidden: false });

for (const m of chosen) {
    const g = JSON.parse(readFileSync(join(pkgDir, "grammars", `${m.name}.json`), "utf8"));
    const tokens = [];
    const add = (t) => {
        const s = String(t).replace(/^\./, "");
        if (s && !/[\t\n,]/.test(s) && !tokens.includes(s)) tokens.push(s);
    };
    add(m.name);
    for (const a of m.aliases || []) add(a);
    for (const t of g.fileTypes || []) {
        const owner = claimed.get(String(t).replace(/^\./, "").toLowerCase());
        if (!owner || owner === m.name) add(t);
    }
    entries.push({ def: convertGrammar(g, m, tokens), hidden: false });
}

const clean = (s) => String(s).replace(/[\t\n]/g, " ");
const chunks = [];
const index = [];
let offset = 0;
function pack(kind, name, scope, tokens, hidden, text) {
    const raw = Buffer.from(text, "utf8");
    const packed = deflateSync(raw, { level: 9 });
    index.push([kind, clean(name), clean(scope), tokens.join(","), hidden ? "1" : "0", offset, packed.length, raw.length].join("\t"));
    chunks.push(packed);
    offset += packed.length;
}

if (dumpDir) mkdirSync(dumpDir, { recursive: true });
for (const { def, hidden } of entries) {
    const text = writeSyntax(def);
    if (dumpDir) writeFileSync(join(dumpDir, `${def.scope}.sublime-syntax`), text);
    pack("S", def.name, def.scope, def.tokens, hidden, text);
}

const notices = [
    `The built-in syntax definitions are converted from the TextMate grammars of the npm package ${pkg.name} ${pkg.version}.`,
    "",
    "Grammars included, with their licences:",
    ...chosen.map((m) => `- ${m.displayName || m.name} (${m.name}): ${m.license || "see below"}${m.source ? `, from ${m.source}` : ""}`),
    "",
    `---- ${pkg.name}: LICENSE ----`,
    readFileSync(join(pkgDir, "LICENSE"), "utf8"),
    `---- ${pkg.name}: NOTICE ----`,
    readFileSync(join(pkgDir, "NOTICE"), "utf8"),
].join("\n");
pack("N", "notices", "", [], false, notices);

const blob = Buffer.concat([Buffer.from("DVXSYN1\n" + index.join("\n") + "\n\n", "utf8"), ...chunks]);
writeFileSync(outBlob, blob);
