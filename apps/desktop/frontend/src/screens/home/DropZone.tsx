import { FileUp } from "lucide-preact";
import { useDragHover } from "../../controllers/shortcuts";
import { t } from "../../i18n/messages";
import { mergeClasses } from "../../kit";

/** Lit while something is dragged over the window; the back end takes the drop itself. */
export function DropZone() {
  const lit = useDragHover();
  return (
    <div
      data-lit={lit ? "true" : "false"}
      class={mergeClasses(
        "flex w-full max-w-[32rem] flex-col items-center gap-2 rounded-xl border-2 border-dashed px-6 py-14 text-center transition-colors",
        lit ? "border-highlight bg-highlight/10" : "border-border",
      )}
    >
      <FileUp aria-hidden="true" class={mergeClasses("size-10", lit ? "text-link" : "text-muted-foreground")} />
      <p class="text-lg font-medium">{t("home.drop")}</p>
      <p class="text-sm text-muted-foreground">{t("home.drop_hint")}</p>
    </div>
  );
}
