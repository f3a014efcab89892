#!/bin/sh
# vorn as the login shell of a user, behind a real OpenSSH server on 127.0.0.1: remote commands,
# scp in both protocols, sftp, rsync and git over ssh, an ssh -tt session, su -c and script -c.
# Needs root (a throwaway user, a server of its own); skipped otherwise. Usage: login_shell_test.sh VORN_BINARY
set -u
vorn_binary=$1
skip=77

[ "$(id -u)" -eq 0 ] || { echo "needs root to make a user and start sshd"; exit $skip; }
for tool in /usr/sbin/sshd ssh scp sftp ssh-keygen rsync git su python3 timeout; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$tool is not installed"; exit $skip; }
done

work=$(mktemp -d /tmp/vorn-ssh.XXXXXX)
chmod 755 "$work"
user=vornssh$$
sshd_pid=
cleanup() {
  [ -n "$sshd_pid" ] && kill "$sshd_pid" 2>/dev/null && wait "$sshd_pid" 2>/dev/null
  userdel "$user" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
# check NAME EXPECTED ACTUAL
check() {
  [ "$2" = "$3" ] || fail "$1: expected [$2], got [$3]"
}
same_files() {
  cmp -s "$2" "$3" || fail "$1: $3 differs from $2"
}

# The shell where every user can run it, as the user's login shell.
shell="$work/vorn"
cp "$vorn_binary" "$shell" && chmod 755 "$shell"
home="$work/home"
mkdir -p "$home/.ssh"
useradd -M -d "$home" -s "$shell" "$user" || { echo "FAIL: useradd"; exit 1; }
# Not locked, but with no password: only the key lets the user in.
usermod -p '*' "$user"

ssh-keygen -q -t ed25519 -N '' -f "$work/host_key" || exit 1
ssh-keygen -q -t ed25519 -N '' -f "$work/client_key" || exit 1
cp "$work/client_key.pub" "$home/.ssh/authorized_keys"
chown -R "$user:" "$home"
chmod 700 "$home/.ssh"
chmod 600 "$home/.ssh/authorized_keys"

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
cat > "$work/sshd_config" <<CONFIG
Port $port
ListenAddress 127.0.0.1
HostKey $work/host_key
PidFile $work/sshd.pid
UsePAM no
PasswordAuthentication no
KbdInteractiveAuthentication no
PubkeyAuthentication yes
PermitRootLogin no
AllowUsers $user
Subsystem sftp /usr/lib/openssh/sftp-server
CONFIG
mkdir -p /run/sshd
/usr/sbin/sshd -D -e -f "$work/sshd_config" 2>"$work/sshd.log" &
sshd_pid=$!

ssh_options="-F /dev/null -i $work/client_key -o IdentitiesOnly=yes -o BatchMode=yes
  -o StrictHostKeyChecking=no -o UserKnownHostsFile=$work/known_hosts -o LogLevel=ERROR"
# Every client is given a minute: one that waits on a shell that never answers is a failure.
bounded() {
  timeout 60 "$@"
}
# ssh ARGS...: a command on the server as the user, through the login shell.
remote() {
  # shellcheck disable=SC2086
  bounded ssh $ssh_options -p "$port" "$user@127.0.0.1" "$@"
}

# The server is up once it answers; its log tells why when it never does.
tries=0
until remote true 2>/dev/null; do
  tries=$((tries + 1))
  if [ $tries -ge 100 ] || ! kill -0 "$sshd_pid" 2>/dev/null; then
    echo "FAIL: sshd never let the user in"; cat "$work/sshd.log"; exit 1
  fi
  sleep 0.1
done

# Remote commands: output, status, a missing command, standard input passed on whole.
check "ssh output" "hi there" "$(remote 'echo hi there')"
check "ssh pipeline" "3" "$(remote 'printf "a\nb\nc\n" | wc -l')"
remote 'exit 7'
check "ssh exit status" 7 $?
remote 'ls /no-such-directory' 2>"$work/err"
check "ssh program status" 2 $?
err=$(remote 'no-such-command' 2>&1)
check "ssh missing command status" 127 $?
check "ssh missing command message" "vorn: no-such-command: command not found" "$err"
check "ssh login shell" "$shell" "$(remote 'echo $SHELL')"
head -c 1048576 /dev/urandom >"$work/data"
remote 'cat > data.copy' <"$work/data"
check "ssh standard input status" 0 $?
remote 'cat data.copy' >"$work/data.back"
same_files "ssh standard input" "$work/data" "$work/data.back"

# scp, over the SFTP protocol and the legacy one.
scp_to() {
  # shellcheck disable=SC2086
  bounded scp $ssh_options -P "$port" "$@"
}
for protocol in -s -O; do
  rm -f "$work/scp.back"
  scp_to -q $protocol "$work/data" "$user@127.0.0.1:scp$protocol" || fail "scp $protocol to the server"
  scp_to -q $protocol "$user@127.0.0.1:scp$protocol" "$work/scp.back" || fail "scp $protocol from it"
  same_files "scp $protocol" "$work/data" "$work/scp.back"
done

# sftp in batch mode.
printf 'put %s sftp.copy\nget sftp.copy %s\nls sftp.copy\n' "$work/data" "$work/sftp.back" \
  >"$work/batch"
# shellcheck disable=SC2086
bounded sftp $ssh_options -P "$port" -b "$work/batch" "$user@127.0.0.1" >"$work/sftp.out" 2>&1 ||
  { fail "sftp batch"; cat "$work/sftp.out"; }
same_files "sftp" "$work/data" "$work/sftp.back"

# rsync of a small tree, there and back.
mkdir -p "$work/tree/sub dir"
printf 'one\n' >"$work/tree/a"
cp "$work/data" "$work/tree/sub dir/b"
ln -s a "$work/tree/link"
bounded rsync -a -e "ssh $(echo $ssh_options) -p $port" "$work/tree/" "$user@127.0.0.1:tree/" ||
  fail "rsync to the server"
bounded rsync -a -e "ssh $(echo $ssh_options) -p $port" "$user@127.0.0.1:tree/" "$work/tree.back/" ||
  fail "rsync from it"
diff -r "$work/tree" "$work/tree.back" >/dev/null || fail "rsync: the trees differ"
check "rsync link" "a" "$(readlink "$work/tree.back/link")"

# git clone and push to a bare repository on the server.
export GIT_SSH_COMMAND="ssh $(echo $ssh_options) -p $port"
export GIT_AUTHOR_NAME=t GIT_AUTHOR_EMAIL=t@example.invalid
export GIT_COMMITTER_NAME=t GIT_COMMITTER_EMAIL=t@example.invalid
remote 'git init -q --bare repo.git' || fail "git init on the server"
url="ssh://$user@127.0.0.1/$home/repo.git"
bounded git clone -q "$url" "$work/clone" 2>"$work/git.err" || { fail "git clone"; cat "$work/git.err"; }
cp "$work/data" "$work/clone/data"
git -C "$work/clone" add data && git -C "$work/clone" commit -q -m data &&
  bounded git -C "$work/clone" push -q origin HEAD:main 2>"$work/git.err" ||
  { fail "git push"; cat "$work/git.err"; }
bounded git clone -q -b main "$url" "$work/clone2" 2>"$work/git.err" ||
  { fail "git clone after push"; cat "$work/git.err"; }
same_files "git" "$work/data" "$work/clone2/data"

# ssh -tt: the login shell at a terminal of its own, typed to through ssh. A program that stops
# its whole group leaves it reading, and a mode set with stty lasts for the lines after it.
# shellcheck disable=SC2086
out=$(printf '%s\n' "sh -c 'kill -STOP 0'" 'echo went on' 'stty intr ^G' 'stty -a' 'exit' |
  bounded ssh -tt $ssh_options -p "$port" "$user@127.0.0.1" 2>&1 | tr -d '\r')
case "$out" in
  *"went on"*"intr = ^G;"*) ;;
  *) fail "ssh -tt: $out" ;;
esac

# su -c: the user's login shell runs the command.
check "su -c" "hi $user" "$(bounded su "$user" -c 'echo hi $USER' 2>&1)"
bounded su "$user" -c 'exit 5'
check "su -c status" 5 $?

# script -c runs its command through $SHELL, on a terminal of its own.
if command -v script >/dev/null 2>&1; then
  out=$(SHELL=$shell bounded script -qec 'echo hi from a terminal' /dev/null </dev/null | tr -d '\r')
  check "script -c" "hi from a terminal" "$out"
fi

if [ $failures -ne 0 ]; then
  echo "$failures failed; the server said:"
  cat "$work/sshd.log"
  exit 1
fi
echo "login shell over ssh: all checks passed"
