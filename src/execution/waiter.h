// Waits for the children a line started and records their status.
#pragma once

struct t_data;

// Waits for every started child in list order; each one's status overwrites the last.
void kw_cmds_waiter(t_data &data);
