#!/bin/sh
# Prepares a private packet BBS in DIR that listens on 127.0.0.1:PORT only:
# the shipped configuration copied in, a data tree of its own, and the data
# files created once. Nothing outside DIR is written.
# Usage: fbb-instance.sh DIR PORT [MASK]
# MASK is the new users' flags: 3584 (the default) gives no paging, 3616
# pages long answers ("ENTER = continue ...").
set -e
dir=$1
port=$2
mask=${3:-3584}
[ -n "$dir" ] && [ -n "$port" ] || { echo "usage: $0 DIR PORT" >&2; exit 2; }
mkdir -p "$dir"
cp -r /etc/ax25/fbb "$dir/config"
data="$dir/data"
for d in mail binmail; do
  for n in 0 1 2 3 4 5 6 7 8 9; do mkdir -p "$data/$d/mail$n"; done
done
mkdir -p "$data/log" "$data/sat" "$data/wp" "$data/fbbdos/yapp" "$data/oldmail" "$data/docs"
lib=/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || echo x86_64-linux-gnu)/fbb
cat > "$dir/config/fbb.conf" <<CONF
version = FBB7.0.11
callsign = N0BBS.#OH.USA.NOAM
ssid = 0
qraloc = EN80AA
city = Anytown
name = Test
sysop = N0SYS
data = $data
config = $dir/config
messages = $data/mail
compressed = $data/binmail
fbbdos = *,*,$data/fbbdos,*,*,*,*,*
yapp = $data/fbbdos/yapp
docs = $data/docs
import = $data/mail/mail.in
pg = $lib/pg
fdir = $lib/filter
sdir = $lib/server
tdir = $lib/tool
logs = OK
test = NO
askinfo = NO
mask = $mask
security = 0 4 59
warning = 255
housekeeping = 2
timeout = 10 20
maxbids = 30000
lifetime = 30
zipcode = 00000
CONF
cat > "$dir/config/port.sys" <<PORTS
# One telnet port on the loopback address only.
  1      1
 1   9   127.0.0.1   $port
  0   0    0   0        0     0     0     0      00/01   ----  File-fwd.
  1   4    1   0        250   2     0     10     13/60   TU    Telnet
PORTS
# NTS traffic for Ohio has a route (through a hub that is never called:
# the port above opens no forward channel); other states have none.
cat > "$dir/config/forward.sys" <<FORWARD
A N0HUB
  P A
  C C N0HUB
  B NTSOH
  Z 45*
--------
FORWARD
printf '127.0.0.1 +\n' > "$dir/config/passwd.sys"
cd "$data"
set +e
yes Y | FBBCONF="$dir/config/fbb.conf" /usr/sbin/xfbbd -i -n > "$dir/init.log" 2>&1
status=$?
set -e
[ "$status" -eq 2 ] || { echo "fbb init ended with status $status" >&2; tail -5 "$dir/init.log" >&2; exit 1; }
