import { Languages } from "lucide-preact";
import { useEffect, useRef } from "preact/hooks";
import type { Lang, UiLanguage } from "../../bindings";
import { errorMessage, languageStore, setLanguageSetting, tIn } from "../../i18n/messages";
import { Button } from "../../kit";
import { useStore } from "../../store/useStore";
import { AlertIconLine } from "./AlertIconLine";
import { useGuardedAction } from "./useGuardedAction";

const choices: { lang: Lang; setting: UiLanguage; name: string }[] = [
  { lang: "en", setting: "En", name: "settings.language.en" },
  { lang: "es", setting: "Es", name: "settings.language.es" },
];

/** The first start's question, asked in both languages at once. */
export function LanguagePicker() {
  const system = useStore(languageStore, (s) => s.system);
  const { running: saving, error, run: choose } = useGuardedAction(setLanguageSetting);
  const buttons = useRef<HTMLDivElement>(null);

  useEffect(() => {
    buttons.current?.querySelector<HTMLElement>(`button[lang="${system}"]`)?.focus();
  }, []);

  const title = (lang: Lang) => tIn(lang, "language.picker.title");
  return (
    <section
      aria-label={`${title("en")} · ${title("es")}`}
      class="flex w-full max-w-[32rem] flex-col gap-4 rounded-lg border bg-card p-5 text-card-foreground shadow-sm"
    >
      <h2 class="flex flex-wrap items-center gap-x-2 gap-y-1 font-semibold">
        <Languages aria-hidden="true" class="size-5 shrink-0 text-muted-foreground" />
        <span lang="en">{title("en")}</span>
        <span aria-hidden="true">·</span>
        <span lang="es">{title("es")}</span>
      </h2>
      <div ref={buttons} class="grid grid-cols-1 gap-3 sm:grid-cols-2">
        {choices.map((choice) => (
          <Button
            key={choice.lang}
            lang={choice.lang}
            size="lg"
            variant={choice.lang === system ? "default" : "outline"}
            aria-disabled={saving || undefined}
            class="h-12 text-base aria-disabled:opacity-50"
            onClick={() => void choose(choice.setting)}
          >
            {tIn(choice.lang, choice.name)}
          </Button>
        ))}
      </div>
      <div class="flex flex-col gap-0.5 text-xs text-muted-foreground">
        {choices.map((choice) => (
          <p key={choice.lang} lang={choice.lang}>
            {tIn(choice.lang, "language.picker.hint")}
          </p>
        ))}
      </div>
      {error !== null && <AlertIconLine>{errorMessage(error)}</AlertIconLine>}
    </section>
  );
}
