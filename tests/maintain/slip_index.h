#pragma once
// The rows of a small index that holds no slip, and the slips, one of each kind, that the checks of
// the index are to find in it: on the file of any schema.

namespace jov::maintain {

// Twelve issues of eight lines each, lines 1 to 96 keyed by their numbers; the issues of 1990 and
// 1991 under their months as printed (a double issue, a short form, one in small letters with a full
// stop); every author and subject in use. Two pages are shared without a slip: by two parts of one
// author's article, and by letters printed under one title.
inline const char* const cleanIndex = R"(
insert into authors values (1, 'Ann Smith', null), (2, 'Bob Jones', null), (3, 'Cy North', null), (4, 'Dee Lane', null);
insert into subjects values (1, 'Lathe work', null), (2, 'Clocks', null), (3, 'Milling', null);
create temp table months (i integer, m text);
insert into months values (1, 'January'), (2, 'February'), (3, 'March'), (4, 'April'), (5, 'May'), (6, 'June'),
 (7, 'Jul/Aug'), (8, 'Sept'), (9, 'October'), (10, 'November'), (11, 'December'), (12, 'jan.');
insert into jov_idx
 with recursive n(k) as (select 1 union all select k + 1 from n where k < 96)
 select k, k, (k + 7) / 8, case when (k + 7) / 8 <= 6 then 1990 else 1991 end,
  (select m from months where i = (k + 7) / 8), 2 + 5 * ((k - 1) % 8), k % 4 + 1, k % 3 + 1, 'kw ' || k,
  'Article ' || k, 'Notes on' || char(10) || 'two lines' from n;
update jov_idx set page = 2, cod_author = (select cod_author from jov_idx where pk_jov_idx = 49) where pk_jov_idx = 50;
update jov_idx set page = 2, article_title = 'Letters' where pk_jov_idx in (73, 74);
drop table months;
)";

// One slip of each kind, as the hand and the workbook make them.
inline const char* const slips = R"(
insert into jov_idx values (97, 40, 5, 1990, 'May', 60, 2, 1, 'kw 97', 'Extra piece', null);
delete from jov_idx where pk_jov_idx = 60;
update jov_idx set issue = 23 where pk_jov_idx = 96;
update jov_idx set year = 1989 where issue = 7;
update jov_idx set year = 1991 where pk_jov_idx = 20;
update jov_idx set month = 'Febuary' where pk_jov_idx = 12;
update jov_idx set page = '12a' where pk_jov_idx = 36;
update jov_idx set page = (select page from jov_idx where pk_jov_idx = 41) where pk_jov_idx = 42;
update jov_idx set cod_author = 99 where pk_jov_idx = 3;
update jov_idx set cod_subject = 77 where pk_jov_idx = 4;
insert into authors values (5, 'Eve Unused', null);
insert into subjects values (4, 'Unused topic', null);
update jov_idx set article_title = 'Boiler stays ' where pk_jov_idx = 65;
update jov_idx set key_word = 'gear  cutting' where pk_jov_idx = 66;
update jov_idx set notes = 'see' || char(9) || 'page 4' where pk_jov_idx = 67;
update jov_idx set key_word = '--' where pk_jov_idx = 68;
update subjects set subject = 'Milling ' where pk_subjects = 3;
update jov_idx set article_title = 'ARTICLE 2', cod_author = (select cod_author from jov_idx where pk_jov_idx = 2)
 where pk_jov_idx = 80;
)";

} // namespace jov::maintain
