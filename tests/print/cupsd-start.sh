#!/usr/bin/env bash
# Starts a print scheduler of the tests' own in DIR: its own configuration, spool, logs and a
# domain socket, no network port, so two build trees never meet and the machine's scheduler is
# never asked. One PDF queue, "songbook-pdf", is the default destination; what it prints lands
# in DIR/out/printed.pdf. A scheduler left from an earlier run in DIR is stopped first.
#   cupsd-start.sh DIR
# CUPSD_CONF_EXTRA, if set, is added to the scheduler's configuration (a limit to provoke, say).
# On failure it says which step failed, with the scheduler's own logs.
set -euo pipefail
dir=${1:?usage: cupsd-start.sh DIR}
here=$(cd "$(dirname "$0")" && pwd)
# lpadmin lives in /usr/sbin, which a user's PATH may lack.
export PATH=/usr/sbin:/usr/bin:$PATH

logs() {
    for log in "$dir/log/cupsd.out" "$dir/log/error_log"; do
        if [ -s "$log" ]; then
            echo "--- $log"
            tail -n 40 "$log"
        fi
    done
}
trap 'status=$?; echo "cupsd-start.sh: \"$BASH_COMMAND\" failed (exit $status)" >&2; logs >&2' ERR

"$here/cupsd-stop.sh" "$dir"

mkdir -p "$dir"/{conf,spool/tmp,cache,state,log,out,home}
chmod 0755 "$dir" "$dir"/{conf,spool,cache,state,log,out,home}
chmod 1777 "$dir/spool/tmp"

cat > "$dir/conf/cupsd.conf" <<CONF
Listen $dir/cups.sock
LogLevel info
WebInterface No
Browsing No
DefaultAuthType None
MaxJobs 0
PreserveJobHistory Yes
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
# For a queue that answers questions but refuses every job.
<Policy no-jobs>
  <Limit Create-Job Print-Job Print-URI Validate-Job>
    AuthType Default
    Require user songbook-nobody
    Order deny,allow
  </Limit>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
${CUPSD_CONF_EXTRA:-}
CONF

cat > "$dir/conf/cups-files.conf" <<CONF
ServerRoot $dir/conf
RequestRoot $dir/spool
TempDir $dir/spool/tmp
CacheDir $dir/cache
StateDir $dir/state
ErrorLog $dir/log/error_log
AccessLog $dir/log/access_log
PageLog $dir/log/page_log
ServerBin /usr/lib/cups
DataDir /usr/share/cups
Printcap $dir/printcap
# A file: device lets the queue write its output where the tests read it.
FileDevice Yes
CONF

export CUPS_SERVER=$dir/cups.sock CUPS_SERVERROOT=$dir/conf HOME=$dir/home
# Its own session, its output to files: ctest waits for neither.
setsid /usr/sbin/cupsd -f -c "$dir/conf/cupsd.conf" -s "$dir/conf/cups-files.conf" \
    </dev/null >"$dir/log/cupsd.out" 2>&1 &
echo $! > "$dir/cupsd.pid"

# Up once it answers. lpstat -r exits 0 either way, so its words decide; on a cold first start
# (just installed, nothing in the page cache) the scheduler takes a while to listen.
running() { [ "$(lpstat -r 2>/dev/null)" = "scheduler is running" ]; }
for _ in $(seq 300); do
    running && break
    kill -0 "$(cat "$dir/cupsd.pid")" 2>/dev/null || break
    sleep 0.1
done
if ! running; then
    echo "cupsd-start.sh: the scheduler did not come up within 30 s" >&2
    logs >&2
    exit 1
fi

ppd=/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd
# Its warning that PPD drivers are deprecated is no news; anything else it says is.
lpadmin -p songbook-pdf -E -v "file://$dir/out/printed.pdf" -P "$ppd" 2>&1 \
    | { grep -v "Printer drivers are deprecated" || true; } >&2
lpadmin -d songbook-pdf
lpstat -d
