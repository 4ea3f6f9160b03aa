// Open the logs folder and copy the diagnostics: About's and the crash
// banner's way to ask for help.
import { commands } from "../../bindings";
import { unwrapResult } from "../../commands";
import { errorMessage, t } from "../../i18n/messages";
import { AlertLine, Button, useAction, type ButtonSize } from "../../kit";

export function SupportActions({ size = "sm" }: { size?: ButtonSize }) {
  const logs = useAction(() => unwrapResult(commands.diagnosticsOpenLogs()));
  const copy = useAction(() => unwrapResult(commands.diagnosticsCopy()));
  const error = copy.error ?? logs.error;
  return (
    <div class="flex flex-col gap-2">
      <div class="flex flex-wrap justify-center gap-2">
        <Button variant="outline" size={size} onClick={() => void logs.run()}>
          {t("support.open_logs")}
        </Button>
        <Button variant="outline" size={size} onClick={() => void copy.run()}>
          {t(copy.succeeded ? "support.copied" : "support.copy_diagnostics")}
        </Button>
      </div>
      {error !== null && <AlertLine>{errorMessage(error)}</AlertLine>}
    </div>
  );
}
