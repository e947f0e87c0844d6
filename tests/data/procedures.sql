-- What the data layer's tests add to a company database: receipts of their
-- own that selectable procedures post, one of them failing on its way, one
-- at its commit and one with a column the layer does not read, and two
-- points of sale.
set term ^ ;

create table recibo (
  id integer not null primary key,
  pref varchar(4),
  numero varchar(6),
  posted smallint default 0 not null)^

create table asiento (
  id integer not null primary key,
  recibo integer not null unique)^

create sequence seq_asiento^

create exception e_falla 'Posting failed.  '^

create procedure post_rows (filtro varchar(10))
returns (id integer, pref varchar(4), numero varchar(6), estado varchar(20),
         idi integer, idc integer, extra varchar(10))
as
begin
  for select id, pref, numero from recibo where posted = 0 order by id
      into :id, :pref, :numero do
  begin
    idc = next value for seq_asiento;
    insert into asiento (id, recibo) values (:idc, :id);
    update recibo set posted = 1 where id = :id;
    estado = 'CONTABILIZADO';
    idi = id * 10;
    extra = filtro;
    suspend;
  end
end^

create procedure post_then_fail
returns (id integer, pref varchar(4), numero varchar(6), estado varchar(20),
         idi integer, idc integer)
as
begin
  for select id, pref, numero from recibo where posted = 0 order by id
      into :id, :pref, :numero do
  begin
    idc = next value for seq_asiento;
    insert into asiento (id, recibo) values (:idc, :id);
    update recibo set posted = 1 where id = :id;
    suspend;
  end
  exception e_falla;
end^

-- Posts like post_rows, then makes the commit of its transaction fail.
create procedure post_fail_at_commit
returns (id integer, pref varchar(4), numero varchar(6), estado varchar(20),
         idi integer, idc integer)
as
begin
  rdb$set_context('USER_TRANSACTION', 'FAIL_COMMIT', '1');
  for select id, pref, numero, estado, idi, idc from post_rows('')
      into :id, :pref, :numero, :estado, :idi, :idc do
    suspend;
end^

-- Posts like post_rows, with a seventh output of a type that the data layer
-- does not read: false, true, then null.
create procedure post_anulado
returns (id integer, pref varchar(4), numero varchar(6), estado varchar(20),
         idi integer, idc integer, anulado boolean)
as
begin
  for select id, pref, numero, estado, idi, idc from post_rows('')
      into :id, :pref, :numero, :estado, :idi, :idc do
  begin
    anulado = case id when 1 then false when 2 then true end;
    suspend;
  end
end^

create trigger fail_commit on transaction commit
as
begin
  if (rdb$get_context('USER_TRANSACTION', 'FAIL_COMMIT') = '1') then
    exception e_falla;
end^

set term ; ^

insert into recibo (id, pref, numero) values (1, 'PV01', '000001');
insert into recibo (id, pref, numero) values (2, 'PV01', '000002');
insert into recibo (id, pref, numero) values (3, 'PV02', '000001');
insert into punto_venta values (1, '01', 'Caja principal', 'Ana', 7, 'clBlue', 'PV01', '900123456', 1);
insert into punto_venta (ptvt_id, bode_cod, ptvt_nom) values (2, '02', 'Caja norte');
commit;
