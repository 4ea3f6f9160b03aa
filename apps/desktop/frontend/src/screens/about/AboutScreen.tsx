// About: the name, version and publisher, the website, the licences text and
// the support actions. Escape goes back from the licences, then closes.
import { useEffect, useState } from "preact/hooks";
import { commands } from "../../bindings";
import { unwrapResult } from "../../commands";
import { errorMessage, t } from "../../i18n/messages";
import { AlertLine, AppNameMark, Button, Logo, useAction, useQuery } from "../../kit";
import { closeAbout } from "../../store/stores";
import { SupportActions } from "./SupportActions";

type View = "panel" | "licences";

export const appInfoQuery = { key: ["core", "appInfo"], fetch: () => unwrapResult(commands.appInfo()) };
const licencesQuery = { key: ["about", "licences"], fetch: () => commands.aboutLicences() };

export function AboutScreen() {
  const [view, setView] = useState<View>("panel");

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape" || event.defaultPrevented) return;
      event.preventDefault();
      if (view === "licences") setView("panel");
      else closeAbout();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [view]);

  const licences = view === "licences";
  return (
    <main data-screen="about" class="flex h-full flex-col bg-background text-foreground">
      <header class="flex items-center justify-between gap-4 border-b px-6 py-3">
        <h1 class="text-lg font-semibold">
          {licences ? t("about.licences") : t("about.title", { name: t("app.name") })}
        </h1>
        {licences ? (
          <Button variant="outline" onClick={() => setView("panel")}>
            {t("about.back")}
          </Button>
        ) : (
          <Button onClick={closeAbout}>{t("settings.done")}</Button>
        )}
      </header>
      <div class="min-h-0 flex-1 overflow-auto">
        {licences ? <LicencesView /> : <AboutPanel onLicences={() => setView("licences")} />}
      </div>
    </main>
  );
}

export function AboutPanel({ onLicences }: { onLicences: () => void }) {
  const info = useQuery(appInfoQuery);
  const website = useAction(() => unwrapResult(commands.aboutOpenWebsite()));
  const publisher = t("app.publisher");
  return (
    <div class="mx-auto flex max-w-md flex-col items-center gap-3 px-4 py-12 text-center">
      <Logo class="size-24" />
      <AppNameMark class="text-4xl" />
      {info.data !== undefined && (
        <p class="text-sm text-muted-foreground">{t("about.version", { version: info.data.appVersion })}</p>
      )}
      <p class="text-balance">{t("app.tagline")}</p>
      <p class="text-sm text-muted-foreground">{t("about.free")}</p>
      <p class="text-sm text-muted-foreground">{t("about.copyright", { publisher })}</p>
      <div class="mt-2 flex flex-wrap justify-center gap-2">
        <Button variant="link" onClick={() => void website.run()}>
          {t("about.website")}
        </Button>
        <Button variant="outline" onClick={onLicences}>
          {t("about.licences")}
        </Button>
      </div>
      {website.error !== null && <AlertLine>{errorMessage(website.error)}</AlertLine>}
      <div class="mt-4 flex w-full flex-col items-center gap-3 border-t pt-4">
        <p class="text-sm text-muted-foreground">{t("support.help")}</p>
        <SupportActions />
      </div>
    </div>
  );
}

export function LicencesView() {
  const { data } = useQuery(licencesQuery);
  return (
    <pre
      aria-label={t("about.licences")}
      class="mx-auto max-w-3xl p-6 font-mono text-xs leading-relaxed break-words whitespace-pre-wrap"
    >
      {data ?? ""}
    </pre>
  );
}
