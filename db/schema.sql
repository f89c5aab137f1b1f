-- The index database "JOV_idx.db": authors, subjects, the index entries, the view that the
-- query window reads, and the import's staging table. Keys are integer primary keys, so that
-- a row inserted with a null key takes a new one; integer columns are declared integer so that
-- the table dataset types them as whole numbers.

create table authors (
    pk_authors integer primary key,
    author_name text,
    notes text
);

create table subjects (
    pk_subjects integer primary key,
    subject text,
    notes text
);

create table jov_idx (
    pk_jov_idx integer primary key,
    line integer,
    issue integer,
    year integer,
    month text,
    page integer,
    cod_author integer,
    cod_subject integer,
    key_word text,
    article_title text,
    notes text
);

-- The query window orders and searches by line and issue, the import reads max(issue), and
-- the view and the import match authors and subjects by code and by name.
create index ix_jov_idx_line on jov_idx (line);
create index ix_jov_idx_issue on jov_idx (issue);
create index ix_jov_idx_cod_author on jov_idx (cod_author);
create index ix_jov_idx_cod_subject on jov_idx (cod_subject);
create index ix_authors_author_name on authors (author_name);
create index ix_subjects_subject on subjects (subject);

-- A left join: an entry whose author or subject code matches no row still appears, with a null
-- name, rather than vanishing from every query.
create view v_jov_idx as
select j.line, j.issue, j.year, j.month, j.page, a.author_name, s.subject, j.key_word, j.article_title, j.notes,
       j.pk_jov_idx, j.cod_author, j.cod_subject
from jov_idx j
left join authors a on a.pk_authors = j.cod_author
left join subjects s on s.pk_subjects = j.cod_subject;

-- The import's staging table, csv_index, follows these statements in a new file: its one text is
-- createStagingTable (db/schema.h), which the import runs again at every run.
