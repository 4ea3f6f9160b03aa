// Every text on the page is a catalogue entry looked up here; no text for
// people is composed in code. The catalogues and the plural rules are the back
// end's own files, bundled at build time.
import { h, type ComponentChild } from "preact";
import { createStore } from "zustand/vanilla";
import en from "../../../../../packages/dorvex-core/src/i18n/en.json";
import es from "../../../../../packages/dorvex-core/src/i18n/es.json";
import pluralRules from "../../../../../packages/dorvex-core/src/i18n/plural-rules.json";
import { commands, type AppError, type Lang, type LanguageView, type UiLanguage } from "../bindings";
import { pluralForm } from "./plural";

type Entry = string | { one?: string; many?: string; other: string };
type Catalogue = Record<string, Entry>;

const catalogues: Record<Lang, Catalogue> = { en: en as Catalogue, es: es as Catalogue };

export type LanguageState = {
  lang: Lang;
  setting: UiLanguage;
  chosen: boolean;
  system: Lang;
  pseudo: boolean;
};

export const languageStore = createStore<LanguageState>(() => ({
  lang: "en",
  setting: "System",
  chosen: true,
  system: "en",
  pseudo: false,
}));

let viewApplied = false;
const reported = new Set<string>();

/** A code names a catalogue when the page has one of that name; anything else is English. */
function languageOf(code: unknown): Lang {
  return typeof code === "string" && Object.hasOwn(catalogues, code) ? (code as Lang) : "en";
}

function setLang(code: unknown): void {
  const lang = languageOf(code);
  languageStore.setState({ lang });
  if (typeof document !== "undefined") document.documentElement.lang = lang;
}

function entryIn(lang: Lang, key: string): Entry | undefined {
  const own = catalogues[lang];
  if (Object.hasOwn(own, key)) return own[key];
  if (lang !== "en") {
    const pair = `${lang}\u0000${key}`;
    if (!reported.has(pair)) {
      reported.add(pair);
      console.debug(`i18n: "${key}" isn't in ${lang}.json; using English`);
    }
  }
  return Object.hasOwn(catalogues.en, key) ? catalogues.en[key] : undefined;
}

function textOf(lang: Lang, key: string, entry: Entry | undefined, count: number | undefined): string {
  if (entry === undefined) return key;
  if (typeof entry === "string") return entry;
  if (count === undefined) return entry.other;
  const form = pluralForm(pluralRules, lang, count);
  if (form === "one" || form === "many") return entry[form] ?? entry.other;
  return entry.other;
}

const pseudoMap: Record<string, string> = {
  a: "å", A: "Å", c: "ç", C: "Ç", e: "é", E: "É", i: "î", I: "Î", n: "ñ", N: "Ñ",
  o: "ö", O: "Ö", s: "š", S: "Š", u: "ü", U: "Ü", y: "ý", Y: "Ý", z: "ž", Z: "Ž",
};

/** Accented letters outside placeholders and a tail a third longer, to show layouts that break. */
export function pseudoLocalise(text: string): string {
  if (text === "") return text;
  let out = "⟦";
  let length = 0;
  let inBraces = false;
  for (const ch of text) {
    length++;
    if (ch === "{") inBraces = true;
    out += inBraces ? ch : (pseudoMap[ch] ?? ch);
    if (ch === "}") inBraces = false;
  }
  return `${out} ${"~".repeat(Math.ceil((35 * length) / 100))}⟧`;
}

export type Values = Record<string, unknown>;
const placeholder = /\{([^{}]+)\}/g;

export function fill(text: string, values: Values | undefined): string {
  if (values === undefined) return text;
  // A scan, not a regular expression: this runs for every text at every drawing.
  let out = "";
  let from = 0;
  for (let open = text.indexOf("{"); open >= 0; open = text.indexOf("{", open + 1)) {
    const close = text.indexOf("}", open + 1);
    if (close < 0) break;
    const name = text.slice(open + 1, close);
    if (name.length === 0 || name.includes("{")) continue;
    if (!Object.hasOwn(values, name)) continue;
    out += text.slice(from, open) + String(values[name]);
    from = close + 1;
    open = close;
  }
  return from === 0 ? text : out + text.slice(from);
}

function lookup(lang: Lang, key: string, values: Values | undefined, count: number | undefined): string {
  let text = textOf(lang, key, entryIn(lang, key), count);
  if (lang === "en" && languageStore.getState().pseudo) text = pseudoLocalise(text);
  return fill(text, values);
}

export function t(key: string, values?: Values): string {
  return lookup(languageStore.getState().lang, key, values, undefined);
}

export function tIn(lang: Lang, key: string, values?: Values): string {
  return lookup(languageOf(lang), key, values, undefined);
}

export function tCount(key: string, count: number, values?: Values): string {
  return lookup(languageStore.getState().lang, key, { ...values, count: formatNumber(count) }, count);
}

const formatters = new Map<string, Intl.NumberFormat>();

function numberFormat(): Intl.NumberFormat {
  const locale = catalogues[languageStore.getState().lang]["number.locale"];
  const name = typeof locale === "string" ? locale : "en-US";
  let format = formatters.get(name);
  if (format === undefined) {
    format = new Intl.NumberFormat(name, { maximumFractionDigits: 3 }); // rounds half away from zero
    formatters.set(name, format);
  }
  return format;
}

export function formatNumber(value: number): string {
  return numberFormat().format(value);
}

/**
 * Makes the current language's number format now. A page's first `Intl`
 * object costs the browser some 20 ms of setting up its number data; made
 * while the page waits on an answer, that time is not added to the draw
 * that first shows a number.
 */
export function prepareNumbers(): void {
  numberFormat();
}

/** The text of `key` with each filled value emphasised (bold when `strong`), keyed by position. */
export function markupMessage(key: string, values: Values, strong: boolean): ComponentChild[] {
  const lang = languageStore.getState().lang;
  const text = lookup(lang, key, undefined, undefined);
  const pieces: ComponentChild[] = [];
  let last = 0;
  for (const match of text.matchAll(placeholder)) {
    const name = match[1] as string;
    const at = match.index;
    if (at > last) pieces.push(text.slice(last, at));
    if (Object.hasOwn(values, name)) {
      pieces.push(h(strong ? "strong" : "em", { key: pieces.length }, values[name] as ComponentChild));
    } else {
      pieces.push(match[0]);
    }
    last = at + match[0].length;
  }
  if (last < text.length) pieces.push(text.slice(last));
  return pieces;
}

export function emphasisMessage(key: string, values: Values): ComponentChild[] {
  return markupMessage(key, values, false);
}

type ErrorTexts = Pick<AppError, "message" | "hint" | "texts">;

export function errorMessage(error: ErrorTexts): string {
  const lang = languageStore.getState().lang;
  return error.texts.find((x) => x.lang === lang)?.message ?? error.message;
}

export function errorHint(error: ErrorTexts): string | null {
  const lang = languageStore.getState().lang;
  const entry = error.texts.find((x) => x.lang === lang);
  // An entry for the language decides, even when its hint is empty.
  if (entry !== undefined) return entry.hint || null;
  return error.hint || null;
}

// Views come from answers and events over separate channels, so an answer
// asked before a change may arrive after the change's event: each view is
// stamped when it is asked for (an answer) or arrives (an event), and one
// older than the view shown is dropped.
let stamps = 0;
let shownStamp = 0;

function applyStamped(view: LanguageView, stamp: number): void {
  if (stamp < shownStamp) return;
  shownStamp = stamp;
  viewApplied = true;
  languageStore.setState({ setting: view.setting, chosen: view.chosen, system: view.system, pseudo: view.pseudo });
  setLang(view.lang);
}

export function applyLanguageView(view: LanguageView): void {
  applyStamped(view, ++stamps);
}

export async function loadLanguage(): Promise<void> {
  const asked = ++stamps;
  try {
    const answer = await commands.languageGet();
    if (answer.status === "error") throw answer.error;
    applyStamped(answer.data, asked);
  } catch (error) {
    console.error("language", error);
    if (!viewApplied) setLang("en");
  }
}

/** Asks the back end to change the language; a failure is the caller's to show. */
export async function setLanguageSetting(setting: UiLanguage): Promise<void> {
  const answer = await commands.languageSet(setting);
  if (answer.status === "error") throw answer.error;
  applyLanguageView(answer.data);
}
