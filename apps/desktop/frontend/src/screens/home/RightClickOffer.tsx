import { MousePointerClick } from "lucide-preact";
import { errorMessage, markupMessage, t } from "../../i18n/messages";
import { Button, useQuery } from "../../kit";
import { AlertIconLine } from "./AlertIconLine";
import { rightClickQuery, setRightClick } from "./queries";
import { useGuardedAction } from "./useGuardedAction";

/** Asked once: add the program to the files' right-click menu? */
export function RightClickOffer() {
  const view = useQuery(rightClickQuery);
  const { running, error, run: answer } = useGuardedAction(setRightClick);
  if (view.data?.ask_consent !== true) return null;
  return (
    <section class="flex w-full max-w-[32rem] flex-col gap-3 rounded-lg border bg-card p-4 text-card-foreground">
      <div class="flex items-start gap-3 text-sm">
        <MousePointerClick aria-hidden="true" class="mt-0.5 size-5 shrink-0 text-muted-foreground" />
        <p>{markupMessage("home.right_click.title", { label: t("shell.save_as_pdf") }, true)}</p>
      </div>
      <div class="flex justify-end gap-2">
        <Button variant="outline" size="sm" disabled={running} onClick={() => void answer(false)}>
          {t("home.right_click.not_now")}
        </Button>
        <Button size="sm" disabled={running} onClick={() => void answer(true)}>
          {t("home.right_click.add")}
        </Button>
      </div>
      {error !== null && <AlertIconLine>{errorMessage(error)}</AlertIconLine>}
    </section>
  );
}
