// Why something could not be shown, in place of the preview: the error's
// words in the current language, optional actions, and the technical detail
// behind a disclosure.
import { CircleAlert } from "lucide-preact";
import type { ComponentChildren } from "preact";
import type { ErrorView } from "../bindings";
import { errorHint, errorMessage, t } from "../i18n/messages";

/** The message and hint joined by one space. */
export function errorSentence(error: Pick<ErrorView, "message" | "hint" | "texts">): string {
  const hint = errorHint(error);
  const message = errorMessage(error);
  return hint === null ? message : `${message} ${hint}`;
}

/** An error's technical detail behind a disclosure; nothing when there is none. */
export function DetailDisclosure({ label, detail }: { label: string; detail: string | null | undefined }) {
  if (detail === null || detail === undefined || detail === "") return null;
  return (
    <details class="text-sm">
      <summary class="cursor-pointer text-muted-foreground">{label}</summary>
      <pre class="mt-2 max-h-40 overflow-auto rounded-md bg-muted p-2 font-mono text-xs break-words whitespace-pre-wrap">
        {detail}
      </pre>
    </details>
  );
}

export function ErrorCard({
  error,
  title,
  actions,
}: {
  error: Pick<ErrorView, "message" | "hint" | "texts" | "detail">;
  title?: string;
  actions?: ComponentChildren;
}) {
  const detail = error.detail;
  return (
    <div role="alert" class="flex flex-1 items-center justify-center overflow-auto p-6">
      <div class="flex w-full max-w-md flex-col gap-3 rounded-lg border bg-card p-5 text-card-foreground shadow-sm">
        <div class="flex items-start gap-3">
          <CircleAlert aria-hidden="true" class="mt-0.5 size-5 shrink-0 text-destructive" />
          <div class="flex min-w-0 flex-col gap-1">
            <h2 class="font-semibold">{title ?? t("preview.error_title")}</h2>
            <p class="text-sm break-words text-muted-foreground">{errorSentence(error)}</p>
          </div>
        </div>
        {actions !== undefined && actions !== null && <div class="flex flex-wrap justify-end gap-2">{actions}</div>}
        <DetailDisclosure label={t("preview.error_details")} detail={detail} />
      </div>
    </div>
  );
}
