// The launch splash over everything: a plain cover until the back end says
// whether this page shows it, then the mark for 2 s (or until a key or a
// click), a 300 ms fade during which clicks pass through, and nothing after.
import { useEffect, useState } from "preact/hooks";
import { commands } from "../../bindings";
import { t } from "../../i18n/messages";
import { AppNameMark, Logo, useQuery } from "../../kit";
import { displayTimings } from "../../store/stores";

export const SPLASH_LEAVE_MS = 300;

export type SplashPhase = "showing" | "leaving" | "gone";

// Once per page: a screen drawn again (a change of language) never brings it back.
let decided = false;

const splashQuery = {
  key: ["window", "splash"],
  // A failure counts as no splash.
  fetch: () => commands.takeSplash().catch(() => false),
};

export function SplashScreen() {
  const [settled] = useState(decided);
  const answer = useQuery(splashQuery);
  const show = !settled && answer.data === true;
  const [phase, setPhase] = useState<SplashPhase>("showing");

  useEffect(() => {
    if (answer.data !== undefined) decided = true;
  }, [answer.data]);

  useEffect(() => {
    if (!show) return;
    if (phase === "showing") {
      const timer = setTimeout(() => setPhase("leaving"), displayTimings.splash);
      const onKey = (event: KeyboardEvent) => {
        if (event.key === "Escape") setPhase("leaving");
      };
      window.addEventListener("keydown", onKey);
      return () => {
        clearTimeout(timer);
        window.removeEventListener("keydown", onKey);
      };
    }
    if (phase === "leaving") {
      const timer = setTimeout(() => setPhase("gone"), SPLASH_LEAVE_MS);
      return () => clearTimeout(timer);
    }
  }, [show, phase]);

  if (settled || answer.data === false) return null;
  if (answer.data === undefined) {
    return <div aria-hidden="true" data-slot="splash-cover" class="fixed inset-0 z-[100] bg-background" />;
  }
  if (phase === "gone") return null;
  const leaving = phase === "leaving";
  return (
    <div
      role="status"
      aria-label={t("splash.label")}
      data-phase={phase}
      onClick={() => setPhase("leaving")}
      class={
        "fixed inset-0 z-[100] flex flex-col items-center justify-center gap-4 bg-background select-none " +
        "transition-opacity duration-300 motion-reduce:transition-none " +
        (leaving ? "pointer-events-none opacity-0" : "opacity-100")
      }
    >
      <Logo class="size-40 animate-in fade-in-0 zoom-in-75 [animation-duration:700ms] [animation-timing-function:var(--ease-out)] motion-reduce:animate-none" />
      <AppNameMark class="text-5xl animate-in fade-in-0 slide-in-from-bottom-3 [animation-duration:500ms] [animation-delay:200ms] [animation-fill-mode:both] motion-reduce:animate-none" />
      <p class="text-base text-muted-foreground animate-in fade-in-0 [animation-duration:500ms] [animation-delay:500ms] [animation-fill-mode:both] motion-reduce:animate-none">
        {t("splash.tagline")}
      </p>
      <p class="absolute bottom-6 text-sm text-muted-foreground animate-in fade-in-0 [animation-duration:500ms] [animation-delay:700ms] [animation-fill-mode:both] motion-reduce:animate-none">
        {t("splash.credit", { publisher: t("app.publisher") })}
      </p>
    </div>
  );
}
