import { afterEach, describe, expect, it, vi } from "vitest";
import rules from "../../../../packages/dorvex-core/src/i18n/plural-rules.json";
import en from "../../../../packages/dorvex-core/src/i18n/en.json";
import type { AppError, LanguageView } from "../src/bindings";
import { setTransport, type Transport } from "../src/invoke";
import {
  applyLanguageView,
  errorHint,
  errorMessage,
  fill,
  formatNumber,
  languageStore,
  loadLanguage,
  markupMessage,
  pseudoLocalise,
  t,
  tCount,
  tIn,
} from "../src/i18n/messages";
import { pluralForm } from "../src/i18n/plural";

const view = (lang: string, pseudo = false): LanguageView =>
  ({ setting: "System", lang, chosen: true, system: "en", pseudo }) as LanguageView;

afterEach(() => applyLanguageView(view("en")));

describe("plural forms from the shipped rules", () => {
  it.each([
    ["en", 1, "one"],
    ["en", 0, "other"],
    ["en", 2, "other"],
    ["en", 21, "other"],
    ["en", 1.5, "other"],
    ["en", -1, "one"],
    ["es", 1, "one"],
    ["es", -1, "one"],
    ["es", 1_000_000, "many"],
    ["es", 2_000_000, "many"],
    ["es", 0, "other"],
    ["es", 1_000_000.5, "other"],
    ["es", 1.5, "other"],
    ["es", 1e21, "many"],
    ["fr", 1, "other"],
    ["$comment", 1, "other"],
    ["__proto__", 1, "other"],
    ["en", Number.NaN, "other"],
  ])("%s %d → %s", (lang, n, form) => {
    expect(pluralForm(rules, lang, n)).toBe(form);
  });
});

describe("lookup", () => {
  const counted = Object.entries(en).find(([, v]) => typeof v === "object") as [string, { one: string; other: string }];

  it("fills placeholders that have values and keeps the others as written", () => {
    const key = Object.entries(en).find(([, v]) => typeof v === "string" && /\{\w+\}.*\{\w+\}/.test(v));
    expect(key).toBeDefined();
    const [k, text] = key as [string, string];
    const names = [...text.matchAll(/\{(\w+)\}/g)].map((m) => m[1] as string);
    const first = names[0] as string;
    const filled = t(k, { [first]: "" });
    expect(filled).not.toContain(`{${first}}`);
    for (const other of names.slice(1).filter((n) => n !== first)) expect(filled).toContain(`{${other}}`);
    expect(t(k)).toBe(text);
  });

  it.each([
    ["{a} and {b}", { a: 1 }, "1 and {b}"],
    ["{a}{a}", { a: "x" }, "xx"],
    ["{{a}}", { a: "x" }, "{x}"],
    ["{a", { a: "x" }, "{a"],
    ["{}", { "": "x" }, "{}"],
    ["{toString}", {}, "{toString}"],
    ["{a}", { a: "" }, ""],
    ["{a}", { a: "{b}", b: "no" }, "{b}"],
  ])("fill %j with %j → %j", (text, values, out) => {
    expect(fill(text, values)).toBe(out);
  });

  it("answers the key itself when neither catalogue has it", () => {
    applyLanguageView(view("es"));
    for (const key of ["no.such.key", "constructor", "__proto__", "toString"]) expect(t(key)).toBe(key);
    expect(tCount("hasOwnProperty", 2)).toBe("hasOwnProperty");
  });

  it("Spanish texts come from es.json", () => {
    applyLanguageView(view("es"));
    expect(t("save.cancel")).not.toBe(en["save.cancel"]);
    expect(t("number.locale")).toBe("es-419");
  });

  it("a plural entry without a count gives its other form; tCount picks by the raw number", () => {
    const [key, forms] = counted;
    expect(t(key)).toBe(forms.other);
    expect(tCount(key, 1)).toBe(forms.one.replace("{count}", "1"));
    expect(tCount(key, 1234)).toBe(forms.other.replace("{count}", "1,234"));
    expect(tCount(key, 1.5)).toBe(forms.other.replace("{count}", "1.5"));
  });

  it("Spanish many falls back to the other text", () => {
    const [key] = counted;
    applyLanguageView(view("es"));
    const esForms = t(key);
    expect(tCount(key, 1_000_000)).toBe(esForms.replace("{count}", "1,000,000"));
  });

  it("tIn looks up in the language given", () => {
    expect(tIn("es", "save.cancel")).not.toBe(tIn("en", "save.cancel"));
    expect(t("save.cancel")).toBe(en["save.cancel"]);
  });

  it("a view with an unknown language puts the page in English", () => {
    applyLanguageView(view("fr"));
    expect(languageStore.getState().lang).toBe("en");
  });
});

describe("numbers", () => {
  it.each([
    ["en", 1234, "1,234"],
    ["en", 1234.5678, "1,234.568"],
    ["en", 0.0005, "0.001"],
    ["en", -0.0005, "-0.001"],
    ["es", 1234567.5, "1,234,567.5"],
  ])("%s %d → %s", (lang, n, text) => {
    applyLanguageView(view(lang));
    expect(formatNumber(n)).toBe(text);
  });
});

describe("pseudo-localisation", () => {
  it.each([
    ["Save", "⟦Šåvé ~~⟧"],
    ["", ""],
    ["{count} files", "⟦{count} fîléš ~~~~~⟧"],
  ])("%j → %j", (text, pseudo) => {
    expect(pseudoLocalise(text)).toBe(pseudo);
  });

  it("applies to English only, and filled values are not mapped", () => {
    const [key] = Object.entries(en).find(([, v]) => v === "Save") ?? [];
    applyLanguageView(view("en", true));
    if (key !== undefined) expect(t(key)).toBe("⟦Šåvé ~~⟧");
    const counted = Object.entries(en).find(([, v]) => typeof v === "object")?.[0] as string;
    expect(tCount(counted, 2)).toContain("2");
    expect(t("save.cancel", {})).toMatch(/^⟦Çåñçél ~+⟧$/);
    applyLanguageView(view("es", true));
    expect(t("save.cancel")).not.toContain("⟦");
  });
});

describe("markup and errors", () => {
  it("emphasises filled values by position and keeps unfilled ones as text", () => {
    const key = Object.entries(en).find(([, v]) => typeof v === "string" && /^[^{]+\{\w+\}/.test(v))?.[0] as string;
    const name = /\{(\w+)\}/.exec(en[key as keyof typeof en] as string)?.[1] as string;
    const bold = markupMessage(key, { [name]: "X" }, true);
    const node = bold.find((p) => typeof p === "object") as { type: string; key: unknown; props: { children: unknown } };
    expect(node.type).toBe("strong");
    expect(node.props.children).toBe("X");
    expect(markupMessage(key, {}, false).join("")).toBe(en[key as keyof typeof en]);
  });

  const error = (texts: AppError["texts"], hint: string | null = "own hint"): AppError => ({
    kind: "io",
    code: "core.io",
    message: "own message",
    detail: null,
    hint,
    texts,
  });

  it.each([
    ["no entry for the language", [{ lang: "es", message: "m-es", hint: "h-es" }], "own message", "own hint"],
    ["an entry", [{ lang: "en", message: "m-en", hint: "h-en" }], "m-en", "h-en"],
    ["an entry with an empty hint", [{ lang: "en", message: "m-en", hint: "" }], "m-en", null],
    ["an entry without a hint", [{ lang: "en", message: "m-en", hint: null }], "m-en", null],
  ] as const)("%s", (_, texts, message, hint) => {
    const e = error([...texts]);
    expect(errorMessage(e)).toBe(message);
    expect(errorHint(e)).toBe(hint);
  });
});

describe("loading the language", () => {
  it("a failing language_get leaves English; a view sets the document's language", async () => {
    const failing = { invoke: () => Promise.reject({ code: "core.io" }) } as unknown as Transport;
    const previous = setTransport(failing);
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    await loadLanguage();
    expect(languageStore.getState().lang).toBe("en");
    expect(log).toHaveBeenCalledWith("language", expect.anything());
    setTransport({ invoke: () => Promise.resolve(view("es")) } as unknown as Transport);
    await loadLanguage();
    expect(languageStore.getState().lang).toBe("es");
    setTransport(previous);
    log.mockRestore();
  });
});
