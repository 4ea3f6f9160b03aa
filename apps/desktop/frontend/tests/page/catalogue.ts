// The texts the page tests expect, from the shipped catalogues: a test names
// a key, never the English itself.
import { readFileSync } from "node:fs";
import { resolve } from "node:path";

type Entry = string | Record<string, string>;
const folder = resolve(import.meta.dirname, "../../../../../packages/dorvex-core/src/i18n");
const catalogues = {
  en: JSON.parse(readFileSync(resolve(folder, "en.json"), "utf8")) as Record<string, Entry>,
  es: JSON.parse(readFileSync(resolve(folder, "es.json"), "utf8")) as Record<string, Entry>,
};

/** The message KEY in LANG with `{name}` holes filled; a plural entry answers its "other" form. */
export function text(key: string, vars: Record<string, string | number> = {}, lang: "en" | "es" = "en"): string {
  const entry = catalogues[lang][key];
  if (entry === undefined) throw new Error(`no message ${key} in ${lang}.json`);
  const template = typeof entry === "string" ? entry : (entry.other as string);
  return template.replace(/\{(\w+)\}/g, (hole, name: string) => (name in vars ? String(vars[name]) : hole));
}
