import { TriangleAlert } from "lucide-preact";
import { commands } from "../../bindings";
import { queryClient } from "../../app/queries";
import { t } from "../../i18n/messages";
import { Button, useQuery } from "../../kit";
import { SupportActions } from "../about/SupportActions";
import { crashQuery } from "./queries";
import { useGuardedAction } from "./useGuardedAction";

/** On success the cached answer turns false and the banner goes; a failure keeps it. */
async function dismissCrash(): Promise<void> {
  await commands.crashDismiss();
  queryClient.setQueryData(crashQuery.key, false);
}

/** The previous run crashed: shown until dismissed, following this window's cached answer only. */
export function CrashBanner() {
  const crash = useQuery(crashQuery);
  const { running: dismissing, run: dismiss } = useGuardedAction(dismissCrash);
  if (crash.data !== true) return null;
  return (
    <section
      aria-label={t("home.crash.label")}
      class="flex w-full max-w-[32rem] flex-col gap-3 rounded-lg border border-notice-foreground/25 bg-notice p-4 text-notice-foreground"
    >
      <div class="flex items-start gap-3">
        <TriangleAlert aria-hidden="true" class="mt-0.5 size-5 shrink-0" />
        <div class="flex min-w-0 flex-col gap-1 text-sm">
          <p class="font-medium">{t("home.crash.title", { name: t("app.name") })}</p>
          <p>{t("home.crash.body")}</p>
        </div>
      </div>
      <div class="flex flex-wrap items-start justify-end gap-2">
        <Button variant="ghost" size="sm" disabled={dismissing} onClick={() => void dismiss()}>
          {t("home.crash.dismiss")}
        </Button>
        <SupportActions />
      </div>
    </section>
  );
}
